"""The page's half of the two-world floors, for the benchmark pages: `crossWorlds(body, call)`
hands the body to floor_scheme's own script world in a `call` event (id + a line break + the
JSON) and resolves with the parsed text of the "__FLOOR_REPLY__" event that answers it. The
calls floor_scheme's world takes: "__FLOOR_CALL__" (the scheme floor's fetch, the default),
"__FLOOR_HEADER_CALL__" (the same fetch with the endpoint's request headers), "__FLOOR_POST__"
(the message floor's post, from that world) and "__FLOOR_REPLY_POST__" (the same post, answered
through the engine's reply channel)."""

CROSS_WORLDS_JS = r"""
const crossing = new Map();
let nextCrossing = 1;
addEventListener('__FLOOR_REPLY__', (event) => {
  const cut = event.detail.indexOf('\n');
  const id = +event.detail.slice(0, cut);
  const resolve = crossing.get(id);
  crossing.delete(id);
  resolve(JSON.parse(event.detail.slice(cut + 1)));
});
const crossWorlds = (body, call = '__FLOOR_CALL__') => new Promise((resolve) => {
  const id = nextCrossing++;
  crossing.set(id, resolve);
  dispatchEvent(new CustomEvent(call, {detail: id + '\n' + JSON.stringify(body)}));
});
"""
