"""Page channels and the event commands in the real web view, driven by the test application's
extra commands: ordering, the inline limits, and the event-name rule."""
import os
import unittest

from harness import REPORT_JS, DisplayTestCase, FrontEnd

TEST_APP = os.environ.get("VELMORA_BRIDGE_TEST_APP", "")

PAGE = f"""<!doctype html><html><head><script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
async function settle(promise) {{
  try {{ return {{ok: await promise}}; }} catch (e) {{ return {{err: e}}; }}
}}
function until(condition) {{
  return new Promise((resolve) => {{
    const poll = () => condition() ? resolve() : setTimeout(poll, 5);
    poll();
  }});
}}
function untilOr(condition, ms) {{
  return Promise.race([until(condition), new Promise((resolve) => setTimeout(resolve, ms))]);
}}
// A channel whose messages are collected; `done` settles when its callback is gone.
function collecting() {{
  const got = [];
  const channel = new shell.Channel((message) => got.push(message));
  const done = until(() => !shell.callbacks.has(channel.id));
  return {{got, channel, done}};
}}
function describe(message) {{
  return message instanceof ArrayBuffer ? {{bytes: message.byteLength}}
                                        : {{json: JSON.stringify(message).length}};
}}
async function queuedDuring(action) {{
  const before = await shell.invoke('next_data_id');
  await action();
  return await shell.invoke('next_data_id') - before - 1;
}}
addEventListener('load', async () => {{
  try {{
    const results = {{}};
    const ordered = collecting();
    await shell.invoke('channel_out_of_order', {{onEvent: ordered.channel}});
    await ordered.done;
    results.ordered = ordered.got;

    for (const [name, sizes, raw] of [['json', [8191, 8192], 0], ['raw', [1023, 1024], 1]]) {{
      const sized = collecting();
      results[name + 'Queued'] = await queuedDuring(async () => {{
        await shell.invoke('channel_sizes', {{onEvent: sized.channel, sizes, raw}});
        await sized.done;
      }});
      results[name] = sized.got.map(describe);
    }}
    const many = collecting();
    // Each message's length is its position, so any two swapped messages are seen.
    const sizes = Array.from({{length: 200}}, (_, i) => 2 + i);
    await shell.invoke('channel_sizes', {{onEvent: many.channel, sizes}});
    await many.done;
    results.manyLengths = many.got.map((m) => m.length);

    results.badChannel = await settle(shell.invoke('channel_sizes', {{onEvent: 'nope', sizes: []}}));

    const heard = [];
    const listen = (event, target) => shell.invoke('plugin:event|listen', {{
      event, target, handler: shell.transformCallback((e) => heard.push([e.event, e.payload, e.id]))}});
    results.spaced = await settle(listen('has space', {{kind: 'Any'}}));
    const id = await listen('a-B/9:_', {{kind: 'Any'}});
    const forOther = await listen('a-B/9:_', {{kind: 'Window', label: 'other'}});
    await shell.invoke('plugin:event|emit', {{event: 'a-B/9:_', payload: {{n: 1}}}});
    await shell.invoke('plugin:event|emit_to', {{target: 'main', event: 'a-B/9:_', payload: 2}});
    await shell.invoke('emit_burst', {{event: 'a-B/9:_', count: 1, payload: 'native'}});
    await until(() => heard.length >= 5);
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('a-B/9:_', id);
    await shell.invoke('plugin:event|unlisten', {{event: 'a-B/9:_', eventId: id}});
    await shell.invoke('plugin:event|emit', {{event: 'a-B/9:_', payload: 'late'}});
    await until(() => heard.length >= 6);
    results.heard = heard;

    // A listener that throws stops none of the emissions after it, however they are delivered.
    const thrown = [];
    await shell.invoke('plugin:event|listen', {{event: 'throws', target: {{kind: 'Any'}},
      handler: shell.transformCallback((e) => {{ thrown.push(e.payload); throw new Error('no'); }})}});
    await shell.invoke('emit_burst', {{event: 'throws', count: 5, payload: 'b'}});
    await untilOr(() => thrown.length >= 5, 5000);
    results.thrown = thrown.length;

    // A burst of one large payload reaches the page as one script; each emission still has a
    // payload of its own, and a listener that throws ends only its own emission.
    const large = [];
    await shell.invoke('plugin:event|listen', {{event: 'large', target: {{kind: 'Any'}},
      handler: shell.transformCallback((e) => {{
        large.push([e.payload.text.length, e.payload.list.length]);
        e.payload.list.push(0);
        throw new Error('no');
      }})}});
    const payload = {{text: 'y'.repeat(300 * 1024), list: [1, 2]}};
    await shell.invoke('emit_burst', {{event: 'large', count: 3, payload}});
    await untilOr(() => large.length >= 3, 5000);
    results.large = large;
    results.ids = [id, forOther];
    report(results);
  }} catch (e) {{ report({{crash: String(e)}}); }}
}});
</script></head><body>events</body></html>"""


class ChannelsAndEvents(DisplayTestCase):
    def test_channels_order_and_size_their_messages_and_events_reach_their_listeners(self):
        with FrontEnd({"/": PAGE}) as front:
            self.launch(executable=TEST_APP)
            seen = front.report()
            self.assertNotIn("crash", seen)
            self.assertEqual(seen["ordered"], ["first", "second"])
            self.assertEqual(seen["json"], [{"json": 8191}, {"json": 8192}])
            self.assertEqual(seen["jsonQueued"], 1)
            self.assertEqual(seen["raw"], [{"bytes": 1023}, {"bytes": 1024}])
            self.assertEqual(seen["rawQueued"], 1)
            self.assertEqual(seen["manyLengths"], list(range(200)), "messages out of order")
            self.assertTrue(seen["badChannel"]["err"].startswith(
                "invalid args `onEvent` for command `channel_sizes`: invalid channel value \"nope\""))

            self.assertEqual(seen["spaced"], {"err": "only alphanumeric, '-', '/', ':', '_' "
                                                     "permitted for event names: has space"})
            listener, for_other = seen["ids"]
            name = "a-B/9:_"
            # A plain emit (the page's or the native side's) reaches both; emit_to "main" only
            # the listener for any target; after unlisten only the other one is left.
            self.assertEqual(seen["heard"], [
                [name, {"n": 1}, listener], [name, {"n": 1}, for_other],
                [name, 2, listener],
                [name, "native", listener], [name, "native", for_other],
                [name, "late", for_other]])
            self.assertEqual(seen["thrown"], 5)
            self.assertEqual(seen["large"], [[300 * 1024, 2]] * 3)


if __name__ == "__main__":
    unittest.main()
