// Runs the rendered page scripts in a fake window and checks what the page side of the bridge
// does: the callback registry, both transports, the argument encoder, the read-only members, the
// hiding of the invoke key and which payloads are sent as bytes.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import vm from 'node:vm'
import { execFileSync } from 'node:child_process'

const tool = process.env.VELMORA_RENDER_SCRIPTS
const render = (args = []) => JSON.parse(execFileSync(tool, args, { encoding: 'utf8' }))
const linux = render()
const KEY = linux.key

function reply(body, { status = 200, type = 'application/json', response = 'ok' } = {}) {
  const headers = { 'Content-Type': type }
  if (response) headers['Shell-Response'] = response
  return new Response(body, { status, headers })
}

function makePage({ scripts = linux, respond = () => reply('null') } = {}) {
  const page = { fetches: [], posted: [], warnings: [], listeners: [] }
  class FakeDocument {
    addEventListener(type, listener) {
      page.listeners.push({ type, listener })
    }
  }
  const context = {
    console: { warn: (...args) => page.warnings.push(args), error: () => {}, log: console.log },
    crypto,
    setInterval,
    clearInterval,
    setTimeout,
    fetch: async (url, init) => {
      page.fetches.push({ url, init })
      return respond(url, init)
    },
    Headers,
    Request,
    Response,
    URL,
    Blob,
    FormData,
    DOMException,
    document: new FakeDocument(),
    webkit: { messageHandlers: { velmora_ipc: { postMessage: (text) => page.posted.push(text) } } }
  }
  vm.createContext(context)
  vm.runInContext('var window = globalThis', context)
  vm.runInContext(scripts.layer, context)
  for (const script of scripts.page) vm.runInContext(script, context)
  page.window = context
  page.internals = context.__SHELL_INTERNALS__
  page.run = (code) => vm.runInContext(code, context)
  return page
}

// Bounded by time, not by a count of turns: a loaded machine may need many turns.
async function waitFor(condition, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs
  while (!condition() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 1))
  assert.ok(condition(), 'condition not reached')
}

const text = (buffer) => Buffer.from(buffer).toString()

test('bridge object and page globals are set up read-only', () => {
  const { window, internals } = makePage()
  const members = ['postMessage', 'metadata', '__SHELL_PATTERN__', 'ipc', 'convertFileSrc',
    'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'invoke']
  for (const name of members) {
    const descriptor = Object.getOwnPropertyDescriptor(internals, name)
    assert.ok(descriptor, name)
    assert.equal(descriptor.writable, false, name)
    assert.equal(descriptor.enumerable, false, name)
    assert.equal(descriptor.configurable, false, name)
  }
  assert.deepEqual(Object.keys(internals), ['plugins'])
  assert.throws(() => vm.runInContext('"use strict"; window.__SHELL_INTERNALS__ = {}', window))
  assert.throws(() => vm.runInContext('"use strict"; window.__SHELL_INTERNALS__.invoke = null', window))
  assert.equal(window.isShell, true)
  assert.ok(Object.isFrozen(internals.__SHELL_PATTERN__))
  assert.equal(internals.__SHELL_PATTERN__.pattern, 'brownfield')
  assert.ok(Object.isFrozen(internals.ipc))
  assert.ok(Object.isFrozen(window.ipc))
  assert.equal(internals.metadata.currentWindow.label, 'main')
  assert.equal(internals.metadata.currentWebview.label, 'main')
  assert.deepEqual({ ...internals.plugins.path }, { sep: '/', delimiter: ':' })
})

test('callback registry', () => {
  const { internals, warnings } = makePage()
  const seen = []
  const once = internals.transformCallback((data) => seen.push(data), true)
  assert.ok(Number.isInteger(once) && once >= 0 && once <= 0xffffffff)
  internals.runCallback(once, 'a')
  internals.runCallback(once, 'b')
  assert.deepEqual(seen, ['a'])
  assert.deepEqual(warnings, [[`[SHELL] Couldn't find callback id ${once}. This might happen when ` +
    'the app is reloaded while the native side is running an asynchronous operation.']])

  const kept = internals.transformCallback((data) => seen.push(data))
  internals.runCallback(kept, 'c')
  internals.runCallback(kept, 'd')
  internals.unregisterCallback(kept)
  assert.equal(internals.callbacks.has(kept), false)
  assert.deepEqual(seen, ['a', 'c', 'd'])
})

test('invoke goes over the bridge endpoint and settles from the response', async () => {
  const replies = [
    reply('"Hello"'),
    reply('"plugin tray not found"', { response: 'error' }),
    reply('missing Origin header', { status: 500, type: 'text/plain', response: null }),
    reply(new Uint8Array([1, 2, 3]), { type: 'application/octet-stream' })
  ]
  const page = makePage({ respond: () => replies.shift() })
  const { internals, fetches } = page

  const options = { headers: { 'X-Extra': '1', 'shell-invoke-key': 'forged', 'Content-Type': 'x' } }
  assert.equal(await internals.invoke('greet', { name: 'Mira' }, options), 'Hello')
  const { url, init } = fetches[0]
  assert.equal(url, 'ipc://localhost/greet')
  assert.equal(init.method, 'POST')
  assert.equal(init.body, '{"name":"Mira"}')
  const headers = new Headers(init.headers)
  assert.equal(headers.get('Content-Type'), 'application/json')
  assert.equal(headers.get('Shell-Invoke-Key'), KEY)
  assert.equal(headers.get('X-Extra'), '1')
  assert.match(headers.get('Shell-Callback'), /^\d+$/)
  assert.match(headers.get('Shell-Error'), /^\d+$/)
  assert.equal(internals.callbacks.size, 0)

  await assert.rejects(internals.invoke('plugin:tray|new'), (e) => e === 'plugin tray not found')
  assert.equal(fetches[1].url, 'ipc://localhost/plugin%3Atray%7Cnew')
  await assert.rejects(internals.invoke('greet'), (e) => e === 'missing Origin header')
  const raw = await internals.invoke('plugin:image|rgba')
  assert.deepEqual([...new Uint8Array(raw)], [1, 2, 3])
  assert.equal(internals.callbacks.size, 0)
  assert.deepEqual(page.posted, [])
})

test('a failed endpoint switches the document to postMessage for good', async () => {
  const page = makePage({ respond: () => Promise.reject(new TypeError('Load failed')) })
  const { internals } = page
  const first = internals.invoke('greet', { name: 'Mira' })
  await waitFor(() => page.posted.length === 1)
  assert.equal(page.warnings[0][0],
    'IPC custom protocol failed, Shell will now use the postMessage interface instead')
  const message = JSON.parse(page.posted[0])
  assert.deepEqual(Object.keys(message),
    ['cmd', 'callback', 'error', 'options', 'payload', '__SHELL_INVOKE_KEY__'])
  assert.equal(message.cmd, 'greet')
  assert.deepEqual(message.payload, { name: 'Mira' })
  assert.deepEqual(message.options, { customProtocolIpcBlocked: true })
  assert.equal(message.__SHELL_INVOKE_KEY__, KEY)
  internals.runCallback(message.callback, 'Hi')
  assert.equal(await first, 'Hi')

  const second = internals.invoke('plugin:event|emit', {}, { headers: { a: 'b' } })
  assert.equal(page.posted.length, 2)
  assert.equal(page.fetches.length, 1)
  const again = JSON.parse(page.posted[1])
  assert.deepEqual(again.options, { headers: { a: 'b' }, customProtocolIpcBlocked: true })
  internals.runCallback(again.error, 'no')
  await assert.rejects(second, (e) => e === 'no')
})

test('argument encoder', async () => {
  const page = makePage()
  const payload = page.run(`({
    map: new Map([['a', 1]]),
    bytes: new Uint8Array([1, 2]),
    buffer: new Uint8Array([3]).buffer,
    channel: { __SHELL_TO_IPC_KEY__: () => '__CHANNEL__:9' },
    other: new Int16Array([5]),
    plain: [1, 2]
  })`)
  const expected =
    '{"map":{"a":1},"bytes":[1,2],"buffer":[3],"channel":"__CHANNEL__:9","other":{"0":5},"plain":[1,2]}'
  await page.internals.invoke('x', payload)
  assert.equal(page.fetches[0].init.body, expected)

  for (const binary of ['new Uint8Array([1]).buffer', 'new Uint16Array([1])']) {
    const value = page.run(binary)
    await page.internals.invoke('x', value)
    const { init } = page.fetches.at(-1)
    assert.equal(init.body, value, binary)
    assert.equal(new Headers(init.headers).get('Content-Type'), 'application/octet-stream')
  }
  // A plain array is handed to fetch as it is, which sends its text form.
  await page.internals.invoke('x', page.run('[1, 2]'))
  const { init } = page.fetches.at(-1)
  assert.equal(await new Response(init.body).text(), '1,2')
  assert.equal(new Headers(init.headers).get('Content-Type'), 'application/octet-stream')
})

test('the invoke key never reaches page code', async () => {
  const page = makePage({
    respond: (url, init) => {
      new Request(url, init) // the engine reads the request options
      return Promise.reject(new TypeError('blocked'))
    }
  })
  page.run(`
    var seen = []
    const grab = function () { seen.push(this); return undefined }
    for (const name of ['toJSON', '__SHELL_TO_IPC_KEY__', 'signal', 'mode', 'credentials', 'cache',
                        'redirect', 'referrer', 'integrity', 'keepalive', 'window', 'duplex']) {
      Object.defineProperty(Object.prototype, name, { get: grab, configurable: true })
    }
    Object.defineProperty(Map, Symbol.hasInstance, { value: (v) => { seen.push(v); return false } })
    const stringify = JSON.stringify
    JSON.stringify = (...args) => { seen.push(args); return stringify(...args) }
    window.fetch = (...args) => { seen.push(args); return Promise.reject(new TypeError('x')) }
    window.ipc = { postMessage: (t) => seen.push(t) }
    window.webkit.messageHandlers.velmora_ipc.postMessage = (t) => seen.push(t)
  `)
  page.internals.invoke('greet', { name: 'Mira' })
  await waitFor(() => page.posted.length === 1)
  page.internals.invoke('greet', { name: 'Again' })
  assert.equal(page.posted.length, 2)
  assert.ok(page.posted.every((message) => message.includes(KEY)))

  const visited = new Set()
  const holdsKey = (value) => {
    if (typeof value === 'string') return value.includes(KEY)
    if (value === null || typeof value !== 'object' || visited.has(value)) return false
    visited.add(value)
    return Reflect.ownKeys(value).some((k) => {
      const descriptor = Object.getOwnPropertyDescriptor(value, k)
      return descriptor && 'value' in descriptor && holdsKey(descriptor.value)
    })
  }
  const seen = page.window.seen
  assert.ok(seen.length > 0)
  assert.equal(seen.some(holdsKey), false)
})

test('file and endpoint URLs follow the operating system', async () => {
  const linuxPage = makePage()
  assert.equal(linuxPage.internals.convertFileSrc('/tmp/a b'), 'asset://localhost/%2Ftmp%2Fa%20b')
  const windows = makePage({ scripts: render(['windows']) })
  assert.equal(windows.internals.convertFileSrc('C:\\a'), 'http://asset.localhost/C%3A%5Ca')
  await windows.internals.invoke('greet', { name: 'Mira' })
  assert.equal(windows.fetches[0].url, 'http://ipc.localhost/greet')
  const https = makePage({ scripts: render(['windows', '1']) })
  assert.equal(https.internals.convertFileSrc('x', 'ipc'), 'https://ipc.localhost/x')
})

test('only genuine byte buffers are sent as bytes', async () => {
  const page = makePage()
  // A Blob dressed up as an ArrayBuffer or as a typed array is no byte buffer: it is encoded as
  // JSON, so no Blob body ever leaves the page with the invoke key.
  for (const spoof of ['ArrayBuffer.prototype', 'Uint8Array.prototype']) {
    await page.internals.invoke('x', page.run(`Object.setPrototypeOf(new Blob(['b']), ${spoof})`))
    const { init } = page.fetches.at(-1)
    assert.equal(typeof init.body, 'string', spoof)
    assert.equal(new Headers(init.headers).get('Content-Type'), 'application/json')
  }
  // Replacing the built-in checks after load changes nothing.
  page.run(`ArrayBuffer.isView = () => true; Array.isArray = () => true`)
  await page.internals.invoke('x', page.run(`new Blob(['c'])`))
  assert.equal(typeof page.fetches.at(-1).init.body, 'string')

  // A buffer made in another frame is still a byte buffer.
  const foreign = vm.runInNewContext('new Uint8Array([9]).buffer')
  await page.internals.invoke('x', foreign)
  assert.equal(page.fetches.at(-1).init.body, foreign)

  page.run(`window.ipc.postMessage('hello')`)
  assert.deepEqual(page.posted, ['hello'])
})

test('the page cannot slip its own copy of a bridge header past the reserved ones', async () => {
  const page = makePage()
  // The fake page shares these built-ins with the test process: put them back afterwards.
  const { forEach } = Headers.prototype
  const { includes } = page.run('Array.prototype')
  let headers
  try {
    page.run(`Headers.prototype.forEach = function (f) { f('x', 'shell-invoke-key') }
              Array.prototype.includes = () => false`)
    await page.internals.invoke('x', {}, { headers: { 'Shell-Invoke-Key': 'x', 'X-Extra': '1' } })
    headers = page.fetches.at(-1).init.headers
  } finally {
    Headers.prototype.forEach = forEach
    page.run('Array.prototype').includes = includes
  }
  assert.deepEqual(Object.keys(headers).filter((name) => /invoke-key/i.test(name)),
                   ['Shell-Invoke-Key'])
  assert.equal(headers['x-extra'], '1')
})

test('an option header that is not valid HTTP fails over to the message channel', async () => {
  const page = makePage()
  page.internals.invoke('x', {}, { headers: { 'bad name': '1' } })
  await waitFor(() => page.posted.length === 1)
  assert.equal(page.fetches.length, 0)
  assert.match(String(page.warnings[0][0]), /^IPC custom protocol failed/)
  assert.equal(JSON.parse(page.posted[0]).options.customProtocolIpcBlocked, true)
})

test('drag regions', () => {
  const page = makePage()
  const { listener } = page.listeners.find((l) => l.type === 'mousedown')
  const press = (region, button, detail) => {
    const event = {
      target: { getAttribute: (name) => (name === 'data-shell-drag-region' ? region : null) },
      button,
      detail,
      prevented: false,
      stopped: false,
      preventDefault() { this.prevented = true },
      stopImmediatePropagation() { this.stopped = true }
    }
    listener(event)
    return event
  }
  const single = press('', 0, 1)
  assert.ok(single.prevented && single.stopped)
  assert.equal(page.fetches.at(-1).url, 'ipc://localhost/plugin%3Awindow%7Cstart_dragging')
  assert.equal(page.fetches.at(-1).init.body, '{}')
  press('true', 0, 2)
  assert.equal(page.fetches.at(-1).url, 'ipc://localhost/plugin%3Awindow%7Cinternal_toggle_maximize')
  for (const [region, button, detail] of [['false', 0, 1], [null, 0, 1], ['', 2, 1], ['', 0, 3]]) {
    assert.equal(press(region, button, detail).prevented, false)
  }
  assert.equal(page.fetches.length, 2)
})

test('events reach the listeners named by the native side', () => {
  const { window, internals } = makePage()
  const got = []
  const handlerId = internals.transformCallback((event) => got.push({ ...event }))
  window.__internal_unstable_listeners_object_id__ = {
    'shell://resize': { 3: { target: { kind: 'Any' }, handlerId } }
  }
  window.__internal_unstable_listeners_function_id__({ event: 'shell://resize', payload: { width: 1 } }, [4, 3])
  assert.deepEqual(got, [{ event: 'shell://resize', payload: { width: 1 }, id: 3 }])

  window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('shell://resize', 3)
  assert.equal(internals.callbacks.has(handlerId), false)
  assert.ok(window.__internal_unstable_listeners_object_id__['shell://resize'][3])
})
