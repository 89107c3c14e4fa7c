"""The page's half of the two-world floor, for the benchmark pages: `crossWorlds(body)` hands the
body to floor_scheme's own script world in a "__FLOOR_CALL__" event (id + a line break + the
JSON) and resolves with the parsed text of the "__FLOOR_REPLY__" event that answers it."""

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
const crossWorlds = (body) => new Promise((resolve) => {
  const id = nextCrossing++;
  crossing.set(id, resolve);
  dispatchEvent(new CustomEvent('__FLOOR_CALL__', {detail: id + '\n' + JSON.stringify(body)}));
});
"""
