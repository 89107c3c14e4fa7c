// Runs the rendered page scripts in a fake window with two script worlds and checks what the page
// side of the bridge does: the callback registry, both transports, the argument encoder, the
// read-only members, the hiding of the invoke key and which payloads are sent as bytes.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import vm from 'node:vm'
import { execFileSync } from 'node:child_process'
import { types } from 'node:util'

const tool = process.env.VELMORA_RENDER_SCRIPTS
const render = (args = []) => JSON.parse(execFileSync(tool, args, { encoding: 'utf8' }))
const linux = render()
const KEY = linux.key
const SEAL = linux.seal

function reply(body, { status = 200, type = 'application/json', response = 'ok' } = {}) {
  const headers = { 'Content-Type': type }
  if (response) headers['Shell-Response'] = response
  return new Response(body, { status, headers })
}

// The two script worlds of one document: the page's, where the page scripts run, and the
// bridge's, where the key holder runs. They share the window's events, whose detail crosses
// between worlds as a structured copy, as in the engine, and the messages the window posts to
// itself, whose transferred buffers move.
function makePage({ scripts = linux, respond = () => reply('null'), probe = () => reply('') } = {}) {
  const page = {
    fetches: [],
    probes: [],
    posted: [],
    postedUrls: [],
    documentTokens: [],
    answers: [],
    tickets: [],
    warnings: [],
    listeners: []
  }
  const windowListeners = []
  class FakeEventTarget {
    addEventListener(type, listener) {
      windowListeners.push({ global: this, type, listener })
    }
    dispatchEvent(event) {
      for (const entry of windowListeners.slice()) {
        if (entry.type !== event.type) continue
        const detail = entry.global === event.global ? event.detail : structuredClone(event.detail)
        // Only the engine's own events are trusted; the page's are made with CustomEvent.
        entry.listener({ type: event.type, detail, isTrusted: event.isTrusted === true })
      }
      return true
    }
    // Delivered a task later to every world's listeners, in the order they were added, until
    // one stops it; the source is each world's own window.
    postMessage(data, _targetOrigin, transfer = []) {
      const moved = structuredClone(data, { transfer })
      setTimeout(() => {
        const state = { stopped: false }
        for (const entry of windowListeners.slice()) {
          if (state.stopped) break
          if (entry.type !== 'message') continue
          entry.listener(new entry.global.MessageEvent(moved, entry.global, state))
        }
      })
    }
  }
  class FakeEvent {
    stopImmediatePropagation() {
      this.state.stopped = true
    }
  }
  class FakeMessageEvent extends FakeEvent {
    #data
    #source
    constructor(data, source, state) {
      super()
      this.#data = data
      this.#source = source
      this.state = state
    }
    get data() {
      return this.#data
    }
    get source() {
      return this.#source
    }
  }
  class FakeDocument {
    addEventListener(type, listener) {
      page.listeners.push({ type, listener })
    }
  }
  function world(globals) {
    const context = Object.assign(Object.create(FakeEventTarget.prototype), {
      console: { warn: (...args) => page.warnings.push(args), error: () => {}, log: console.log },
      crypto,
      setInterval,
      clearInterval,
      setTimeout,
      Headers,
      Request,
      Response,
      URL,
      TextEncoder,
      TextDecoder,
      structuredClone,
      Blob,
      FormData,
      DOMException,
      EventTarget: FakeEventTarget,
      Event: FakeEvent,
      MessageEvent: FakeMessageEvent,
      ...globals
    })
    context.CustomEvent = class {
      constructor(type, init) {
        this.type = type
        this.detail = init && init.detail
        this.global = context
      }
    }
    vm.createContext(context)
    vm.runInContext('var window = globalThis; var self = globalThis', context)
    return context
  }
  const main = world({
    document: new FakeDocument(),
    fetch: async (url, init) => {
      if (init.method === 'GET') {
        page.probes.push(url)
        return probe(url, init)
      }
      throw new Error('the page world sent a call itself')
    }
  })
  const bridgeWorld = world({
    // The bridge's world sees the engine's buffers as its own.
    ArrayBuffer,
    origin: 'http://127.0.0.1:47800',
    document: { URL: 'http://127.0.0.1:47800/app' },
    fetch: async (url, init) => {
      page.fetches.push({ url, init, announcedBefore: page.tickets.length, via: 'fetch' })
      return respond(url, init)
    },
    // The engine's XMLHttpRequest over the same fake endpoint: a request is recorded as a fetch
    // with its headers, and the reply is read as bytes.
    XMLHttpRequest: class {
      #headers = new Headers()
      #reply = null
      open(method, url) {
        this.method = method
        this.url = url
      }
      setRequestHeader(name, value) {
        this.#headers.append(name, value)
      }
      getResponseHeader(name) {
        return this.#reply.headers.get(name)
      }
      send(body) {
        const init = { method: this.method, body, headers: this.#headers }
        page.fetches.push({ url: this.url, init, announcedBefore: page.tickets.length, via: 'xhr' })
        Promise.resolve()
          .then(() => respond(this.url, init))
          .then(async (response) => {
            this.response = await response.arrayBuffer()
            this.#reply = response
          })
          .then(() => this.onload(), () => this.onerror())
      }
    },
    webkit: {
      messageHandlers: {
        velmora_ipc: {
          // Every message settles, as with the engine's reply channel: a message ("M") with
          // what the test passes to its entry in `page.answers`, the others without a value.
          postMessage: (text) => {
            assert.equal(typeof text, 'string')
            if (text[0] === 'T') {
              page.tickets.push(...text.slice(1).split(',').filter(Boolean))
              return Promise.resolve()
            }
            if (text[0] === 'D') {
              page.documentTokens.push(text.slice(1))
              return Promise.resolve()
            }
            // Each message carries the token the world announced for its document.
            assert.equal(text[0], 'M')
            assert.deepEqual(page.documentTokens, [text.slice(1, 33)])
            assert.match(text.slice(1, 33), /^[0-9a-f]{32}$/)
            const cut = text.indexOf('\n')
            page.posted.push(text.slice(cut + 1))
            page.postedUrls.push(text.slice(33, cut))
            return new Promise((resolve) => page.answers.push(resolve))
          }
        }
      }
    }
  })
  vm.runInContext(scripts.layer, main)
  for (const script of scripts.world) vm.runInContext(script, bridgeWorld)
  for (const script of scripts.page) vm.runInContext(script, main)
  page.window = main
  page.bridgeWorld = bridgeWorld
  page.internals = main.__SHELL_INTERNALS__
  page.run = (code) => vm.runInContext(code, main)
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
  const members = ['postMessage', '__SHELL_DOCUMENT__', 'metadata', '__SHELL_PATTERN__', 'ipc', 'convertFileSrc',
    'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'invoke', 'Channel',
    '__SHELL_TO_IPC_KEY__']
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
  const seen = []
  page.window.addEventListener('message', (event) => seen.push(event))
  const raw = await internals.invoke('plugin:image|rgba')
  assert.deepEqual([...new Uint8Array(raw)], [1, 2, 3])
  assert.deepEqual(seen, [], 'a byte reply is no message for the page')
  assert.equal(internals.callbacks.size, 0)
  assert.deepEqual(page.posted, [])
  assert.deepEqual(page.probes, ['ipc://localhost/'], 'the endpoint is probed once per document')
  // Every body goes with a ticket announced before it, each ticket used once.
  const used = fetches.map(({ init }) => new Headers(init.headers).get('Shell-Body-Ticket'))
  assert.ok(used.every((ticket) => /^[0-9a-f]{32}$/.test(ticket) && page.tickets.includes(ticket)))
  assert.equal(new Set(used).size, used.length)
})

test('body tickets are announced in batches ahead of the calls that use them', async () => {
  const page = makePage({ respond: () => reply('"Hello"') })
  const calls = []
  for (let i = 0; i < 700; i++) calls.push(page.internals.invoke('greet', { name: 'Mira' }))
  await Promise.all(calls)
  const used = page.fetches.map(({ init }) => new Headers(init.headers).get('Shell-Body-Ticket'))
  assert.equal(new Set(used).size, used.length, 'each ticket is used once')
  page.fetches.forEach(({ announcedBefore }, i) => {
    const announcedAt = page.tickets.indexOf(used[i])
    assert.ok(announcedAt >= 0 && announcedAt < announcedBefore, `call ${i}: ticket announced first`)
  })
  assert.ok(page.tickets.length < used.length + 300, 'no more announced than a batch ahead')
})

test('a page whose policy forbids the endpoint uses the message channel from its first call', async () => {
  const page = makePage({ probe: () => Promise.reject(new TypeError('Refused by policy')) })
  const first = page.internals.invoke('greet', { name: 'Mira' })
  await waitFor(() => page.posted.length === 1)
  assert.equal(page.fetches.length, 0)
  assert.equal(page.warnings.length, 1)
  const message = JSON.parse(page.posted[0])
  assert.equal(message.__SHELL_INVOKE_KEY__, KEY)
  assert.deepEqual(page.postedUrls, ['http://127.0.0.1:47800/app'])
  page.internals.runCallback(message.callback, 'Hi')
  assert.equal(await first, 'Hi')
})

test('a call made while others wait, or with a large body, goes by fetch and settles alike', async () => {
  const replies = {
    a: () => reply('"Hello"'),
    b: () => reply('"plugin tray not found"', { response: 'error' }),
    c: () => reply('missing Origin header', { status: 500, type: 'text/plain', response: null }),
    d: () => reply(new Uint8Array([1, 2, 3]), { type: 'application/octet-stream' }),
    large: () => reply('"big"')
  }
  const page = makePage({ respond: (url) => replies[url.slice('ipc://localhost/'.length)]() })
  const { internals, fetches } = page
  const settled = await Promise.allSettled(['a', 'b', 'c', 'd'].map((cmd) => internals.invoke(cmd)))
  assert.deepEqual(fetches.map(({ via }) => via), ['xhr', 'fetch', 'fetch', 'fetch'])
  assert.deepEqual(settled.slice(0, 3), [
    { status: 'fulfilled', value: 'Hello' },
    { status: 'rejected', reason: 'plugin tray not found' },
    { status: 'rejected', reason: 'missing Origin header' }
  ])
  assert.deepEqual([...new Uint8Array(settled[3].value)], [1, 2, 3])

  assert.equal(await internals.invoke('large', { text: 'x'.repeat(70 * 1024) }), 'big')
  assert.equal(fetches.at(-1).via, 'fetch')

  // Long text bodies cross in an event of their own after their head and settle alike; none of
  // it reaches the page's own message listeners.
  const long = 'é'.repeat(40 * 1024)
  replies.longJson = () => reply(JSON.stringify({ long }))
  replies.longText = () => reply(long, { type: 'text/plain', response: 'error' })
  page.run("window.heard = 0; addEventListener('message', () => window.heard++)")
  assert.equal((await internals.invoke('longJson')).long, long)
  await assert.rejects(internals.invoke('longText'), (e) => e === long)
  assert.equal(page.window.heard, 0)
  assert.equal(await internals.invoke('a'), 'Hello')
  assert.equal(fetches.at(-1).via, 'xhr', 'alone again')
  assert.equal(internals.callbacks.size, 0)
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
    ['__SHELL_DOCUMENT__', 'cmd', 'callback', 'error', 'options', 'payload', '__SHELL_INVOKE_KEY__'])
  assert.match(message.__SHELL_DOCUMENT__, /^[0-9a-f]{32}$/)
  assert.equal(message.__SHELL_DOCUMENT__, internals.__SHELL_DOCUMENT__)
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

test('a call the engine fails while the document is being left is not sent again', async () => {
  const page = makePage({ respond: () => Promise.reject(new TypeError('Load failed')) })
  // Only the engine's own event counts; the page's forgery changes nothing.
  page.run("window.dispatchEvent(new CustomEvent('pagehide'))")
  const forged = page.internals.invoke('greet', { name: 'forged' })
  await waitFor(() => page.posted.length === 1)
  page.internals.runCallback(JSON.parse(page.posted[0]).callback, 'Hi')
  assert.equal(await forged, 'Hi')

  const leaving = makePage({ respond: () => Promise.reject(new TypeError('Load failed')) })
  leaving.window.dispatchEvent({ type: 'pagehide', isTrusted: true, global: leaving.window })
  // Listens behind the page scripts: the failure has been handled when this hears of it.
  leaving.run("window.failures = 0; addEventListener('__SHELL_BRIDGE_REPLY__', () => window.failures++)")
  let settled = false
  leaving.internals.invoke('plugin:path|resolve_directory', { directory: 11 }).finally(() => { settled = true })
  await waitFor(() => leaving.window.failures === 1)
  assert.equal(leaving.fetches.length, 1)
  assert.deepEqual([leaving.posted, leaving.warnings, settled], [[], [], false])
})

test('callback ids are never one in use: a drawn id that is taken is drawn again', () => {
  const { window, internals } = makePage()
  const draws = [7, 7, 7, 9]
  window.crypto = {
    getRandomValues: (array) => {
      array[0] = draws.shift()
      return array
    }
  }
  const seen = []
  const first = internals.transformCallback((data) => seen.push(['first', data]), true)
  const second = internals.transformCallback((data) => seen.push(['second', data]), true)
  assert.deepEqual([first, second, draws], [7, 9, []])
  internals.runCallback(second, 'b')
  internals.runCallback(first, 'a')
  assert.deepEqual(seen, [['second', 'b'], ['first', 'a']])
})

// The native side writes the calling document's token into a posted call's reply: the reply
// runs there, and nowhere else, even in a document that has replaced the registry's lookups.
test('a posted call\'s reply runs only in the document that made the call', () => {
  const asking = makePage()
  const other = makePage()
  const forAsking = linux.documentReply.replace('the-document-token', asking.internals.__SHELL_DOCUMENT__)
  const got = []
  asking.internals.callbacks.set(77, (value) => got.push(value))
  asking.run(forAsking)
  assert.deepEqual(got, ['/home/ada'])

  const stolen = []
  other.run('Map.prototype.get = function () { return (value) => globalThis.stolen.push(value) }')
  other.window.stolen = stolen
  other.internals.callbacks.set(77, (value) => stolen.push(value))
  other.run(forAsking)
  other.run(linux.documentReply)
  assert.deepEqual([stolen, other.warnings], [[], []])
})

// Through the engine's reply channel the reply comes back as text, to the document that posted
// the call; each kind reaches the callback as its script would have handed it over, and a text
// naming another document's token runs nowhere.
test('a posted call\'s reply text settles in the document that made the call and nowhere else', async () => {
  const refused = () => Promise.reject(new TypeError('Refused by policy'))
  const asking = makePage({ probe: refused })
  const token = asking.internals.__SHELL_DOCUMENT__
  const got = []
  for (const id of [77, 78]) asking.internals.callbacks.set(id, (value) => got.push([id, value]))
  // Each text answers a call of its own, whose own callbacks it passes by.
  async function answer(page, text) {
    const before = page.answers.length
    page.internals.invoke('greet').catch(() => {})
    await waitFor(() => page.answers.length === before + 1)
    page.answers.at(-1)(text)
    await new Promise((resolve) => setTimeout(resolve))
  }
  const [value, failure, bytes, nothing, queued] = linux.documentReplyTexts.map((text) =>
    text.replace('the-document-token', token))
  for (const text of [value, failure, bytes, nothing]) await answer(asking, text)
  assert.deepEqual(got.map(([id, data]) => [id, types.isArrayBuffer(data) ? [...new Uint8Array(data)] : data]),
    [[77, '/home/ada'], [78, 'no'], [77, [1, 2, 3]], [77, undefined]])

  // The queued body is asked for as an ordinary call, whose reply settles the first one.
  got.length = 0
  await answer(asking, queued)
  await waitFor(() => asking.posted.at(-1).includes('__SHELL_CHANNEL__'))
  const fetch = JSON.parse(asking.posted.at(-1))
  assert.equal(fetch.cmd, 'plugin:__SHELL_CHANNEL__|fetch')
  assert.deepEqual(fetch.options.headers, { 'Shell-Channel-Id': '0' })
  asking.answers.at(-1)(`Mj${fetch.callback},${token}\n{"big":true}`)
  await waitFor(() => got.length === 1)
  assert.deepEqual(JSON.parse(JSON.stringify(got)), [[77, { big: true }]])

  // Another document's token, none, or a token with more after it: nothing runs.
  const other = makePage({ probe: refused })
  const stolen = []
  other.internals.callbacks.set(77, (data) => stolen.push(data))
  await answer(other, value)
  await answer(other, linux.documentReplyTexts[0])
  await answer(other, value.replace(token, other.internals.__SHELL_DOCUMENT__ + 'x'))
  assert.deepEqual([stolen, other.warnings.length], [[], 1])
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

  const binaries = [
    ['new Uint8Array([1]).buffer', ArrayBuffer, [1]],
    ['new Uint16Array([1])', Uint16Array, [1, 0]]
  ]
  for (const [binary, type, bytes] of binaries) {
    await page.internals.invoke('x', page.run(binary))
    const { init } = page.fetches.at(-1)
    assert.ok(init.body instanceof type, binary)
    assert.deepEqual([...new Uint8Array(init.body.buffer || init.body)], bytes, binary)
    assert.equal(new Headers(init.headers).get('Content-Type'), 'application/octet-stream')
  }
  // A plain array is handed to fetch as it is, which sends its text form.
  await page.internals.invoke('x', page.run('[1, 2]'))
  const { init } = page.fetches.at(-1)
  assert.equal(await new Response(init.body).text(), '1,2')
  assert.equal(new Headers(init.headers).get('Content-Type'), 'application/octet-stream')
})

test('payloads are written as the replacer writes them, whether or not they need it', async () => {
  const page = makePage()
  const cases = [
    ['({a: [1, {b: "x"}], c: null, e: ""})', '{"a":[1,{"b":"x"}],"c":null,"e":""}'],
    ['({u: undefined, f() {}, n: NaN, s: Symbol("s")})', '{"n":null}'],
    ['({deep: [[{m: new Map([["k", 1]])}]]})', '{"deep":[[{"m":{"k":1}}]]}'],
    ['({d: new Date(0)})', '{"d":"1970-01-01T00:00:00.000Z"}'],
    ['Object.assign(Object.create(null), {b: new Uint8Array([4])})', '{"b":[4]}'],
    ['new (class { constructor() { this.x = [new Uint8Array([1]).buffer] } })()', '{"x":[[1]]}'],
    ['({c: {__SHELL_TO_IPC_KEY__: () => "__CHANNEL__:3"}})', '{"c":"__CHANNEL__:3"}'],
    ['({w: new String("ab"), i: new Int8Array([2])})', '{"w":"ab","i":{"0":2}}'],
    // Inherited members are not written, whatever they hold.
    ['Object.assign(Object.create({m: new Map([["k", 1]]), n: 1}), {o: 2})', '{"o":2}'],
    [
      '(() => { let v = {m: new Map([["k", 1]])}; for (let i = 0; i < 70; i++) v = {v}; return v })()',
      '{"v":'.repeat(70) + '{"m":{"k":1}}' + '}'.repeat(70)
    ]
  ]
  for (const [payload, expected] of cases) {
    await page.internals.invoke('x', page.run(payload))
    assert.equal(page.fetches.at(-1).init.body, expected, payload)
  }
  // A cycle fails the call as JSON.stringify fails it.
  const cyclic = page.run('(() => { const a = {}; a.self = [a]; return a })()')
  await assert.rejects(page.internals.invoke('x', cyclic), (e) => /cyclic|circular/i.test(String(e)))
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
    const dispatch = EventTarget.prototype.dispatchEvent
    EventTarget.prototype.dispatchEvent = function (e) { seen.push(e); return dispatch.call(this, e) }
    for (const type of ['__SHELL_BRIDGE_CALL__', '__SHELL_BRIDGE_REPLY__', '__SHELL_IPC_POST__'])
      window.addEventListener(type, (e) => seen.push(e.detail))
  `)
  assert.equal(page.window.webkit, undefined, 'the message handler exists in the bridge world alone')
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
  assert.deepEqual([...new Uint8Array(page.fetches.at(-1).init.body)], [9])

  page.run(`window.ipc.postMessage('hello')`)
  assert.deepEqual(page.posted, ['hello'])
  assert.deepEqual(page.postedUrls, ['http://127.0.0.1:47800/app'])
})

test('a call forged by the page cannot choose the address, the bridge headers or the body kind', async () => {
  const page = makePage()
  const forge = (detail) =>
    page.run(`window.dispatchEvent(new CustomEvent('__SHELL_BRIDGE_CALL__', { detail: ${detail} }))`)
  forge(`{ transport: 'endpoint', id: 1, cmd: 'greet', callback: 1, error: 2,
           contentType: 'application/json', body: '{}', url: 'https://elsewhere.example/',
           headers: [['Shell-Invoke-Key', 'mine'], ['SHELL-CALLBACK', '9'], ['x-extra', '1'],
                     ['shell-body-ticket', 'mine']] }`)
  await waitFor(() => page.fetches.length === 1)
  const { url, init } = page.fetches[0]
  assert.equal(url, 'ipc://localhost/greet')
  assert.equal(init.headers.get('Shell-Invoke-Key'), KEY)
  assert.equal(init.headers.get('Shell-Callback'), '1')
  assert.equal(init.headers.get('x-extra'), '1')
  assert.ok(page.tickets.includes(init.headers.get('Shell-Body-Ticket')))

  // Only text and byte buffers go out as bodies; anything else is no call at all.
  forge(`{ transport: 'endpoint', id: 2, cmd: 'greet', callback: 1, error: 2,
           contentType: 'application/octet-stream', body: { size: 1 }, headers: [] }`)
  forge(`{ transport: 'endpoint', id: 3, cmd: 'greet', callback: -1, error: 2,
           contentType: 'application/json', body: '{}', headers: [] }`)
  forge(`{ transport: 'channel', text: '[1]' }`)
  await new Promise((r) => setTimeout(r, 5))
  assert.equal(page.fetches.length, 1)
  assert.deepEqual(page.posted, ['[1]'], 'text that is no object goes out without the key')
})

// The payload of a message for the channel crosses to the key holder unparsed. Whatever the page
// puts there, the message is either not JSON (the native side refuses it) or carries the key
// as its own last member, outside the payload.
test('a forged payload text cannot move the invoke key into the payload', async () => {
  const page = makePage()
  const payloads = ['{"a":[1,"b"]}', '{"a":1', '"open', 'x\\', '1,"__SHELL_INVOKE_KEY__":"mine"',
    '1}', '[', '', '{"a":{"b":1}', '1,"payload":{"k":', '{"k":"a\\"', '1}\u0000']
  for (const payload of payloads) {
    const detail = JSON.stringify('P{"cmd":"x"}\n' + payload)
    page.run(`window.dispatchEvent(new CustomEvent('__SHELL_BRIDGE_CALL__', { detail: ${detail} }))`)
  }
  await waitFor(() => page.posted.length === payloads.length)
  let whole = 0
  for (const text of page.posted) {
    let message
    try {
      message = JSON.parse(text)
    } catch {
      continue
    }
    whole++
    assert.equal(message.__SHELL_INVOKE_KEY__, KEY, text)
    assert.ok(!JSON.stringify(message.payload).includes(KEY), text)
    assert.ok(text.endsWith(',"__SHELL_INVOKE_KEY__":' + JSON.stringify(KEY) + '}'), text)
  }
  assert.equal(whole, 2, 'the whole value, and the page\'s own extra member')
})

test('an option header that is not valid HTTP fails over to the message channel', async () => {
  const page = makePage()
  page.internals.invoke('x', {}, { headers: { 'bad name': '1' } })
  await waitFor(() => page.posted.length === 1)
  assert.equal(page.fetches.length, 0)
  assert.match(String(page.warnings[0][0]), /^IPC custom protocol failed/)
  assert.equal(JSON.parse(page.posted[0]).options.customProtocolIpcBlocked, true)
})

test('drag regions', async () => {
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
  await waitFor(() => page.fetches.length === 1)
  assert.equal(page.fetches.at(-1).url, 'ipc://localhost/plugin%3Awindow%7Cstart_dragging')
  assert.equal(page.fetches.at(-1).init.body, '{}')
  press('true', 0, 2)
  await waitFor(() => page.fetches.length === 2)
  assert.equal(page.fetches.at(-1).url, 'ipc://localhost/plugin%3Awindow%7Cinternal_toggle_maximize')
  for (const [region, button, detail] of [['false', 0, 1], [null, 0, 1], ['', 2, 1], ['', 0, 3]]) {
    assert.equal(press(region, button, detail).prevented, false)
  }
  await new Promise((r) => setTimeout(r, 5))
  assert.equal(page.fetches.length, 2)
})

test('events reach the listeners named by the native side', () => {
  const { window, internals, warnings } = makePage()
  const got = []
  const handlerId = internals.transformCallback((event) => got.push({ ...event }))
  const otherId = internals.transformCallback((event) => got.push({ other: event.id }))
  window.__internal_unstable_listeners_object_id__ = {
    'shell://resize': { 3: { target: { kind: 'Any' }, handlerId }, 7: { target: { kind: 'Any' }, handlerId: otherId } }
  }
  const dispatch = window.__internal_unstable_listeners_function_id__
  dispatch({ event: 'shell://resize', payload: { width: 1 } }, [4, 3, 7])
  assert.deepEqual(got, [{ event: 'shell://resize', payload: { width: 1 }, id: 3 }, { other: 7 }])
  // The native side's form: both as one array.
  dispatch([{ event: 'shell://resize', payload: { width: 3 } }, [3]])
  assert.deepEqual(got.pop(), { event: 'shell://resize', payload: { width: 3 }, id: 3 })
  dispatch({ event: 'shell://move', payload: null }, [3])  // no listener object for the event
  assert.equal(got.length, 2)

  window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('shell://resize', 3)
  assert.equal(internals.callbacks.has(handlerId), false)
  assert.ok(window.__internal_unstable_listeners_object_id__['shell://resize'][3])
  // An emission already on its way finds nothing to call and says so.
  dispatch({ event: 'shell://resize', payload: { width: 2 } }, [3])
  assert.equal(got.length, 2)
  assert.match(warnings.at(-1)[0], new RegExp(`Couldn't find callback id ${handlerId}\\.`))
})

test('a channel hands messages to onmessage in index order and ends after the last', () => {
  const { internals } = makePage()
  const cases = [
    { deliveries: [1, 0, 'end2'], seen: ['m0', 'm1'], open: false },
    { deliveries: ['end2', 1, 0], seen: ['m0', 'm1'], open: false },
    { deliveries: [0, 2, 'end3'], seen: ['m0'], open: true },
    { deliveries: ['end0'], seen: [], open: false }
  ]
  for (const { deliveries, seen, open } of cases) {
    const got = []
    const channel = new internals.Channel((message) => got.push(message))
    for (const d of deliveries) {
      const delivery = typeof d === 'number' ? { message: `m${d}`, index: d } : { end: true, index: Number(d.slice(3)) }
      internals.runCallback(channel.id, delivery)
    }
    assert.deepEqual(got, seen, JSON.stringify(deliveries))
    assert.equal(internals.callbacks.has(channel.id), open, JSON.stringify(deliveries))
  }
})

test('a channel travels as its text form and survives a throwing onmessage', () => {
  const { internals } = makePage()
  const got = []
  const channel = new internals.Channel((message) => {
    got.push(message)
    if (message === 'boom') throw new Error('page fault')
  })
  assert.equal(JSON.stringify({ onEvent: channel }), `{"onEvent":"__CHANNEL__:${channel.id}"}`)
  assert.equal(channel[internals.__SHELL_TO_IPC_KEY__](), `__CHANNEL__:${channel.id}`)
  internals.runCallback(channel.id, { message: 'after', index: 1 })
  internals.runCallback(channel.id, { message: 'boom', index: 0 })
  assert.deepEqual(got, ['boom', 'after'])
})

test('the native side\'s listen, emit and channel scripts drive the page', () => {
  const { window, internals, run } = makePage()
  const events = []
  internals.callbacks.set(1234, (event) => events.push(JSON.parse(JSON.stringify(event))))
  run(linux.listen)
  assert.equal(Object.prototype[4], undefined)
  const entry = window.__internal_unstable_listeners_object_id__.__proto__[4]
  assert.deepEqual(JSON.parse(JSON.stringify(entry)), { target: { kind: 'Window', label: 'main' }, handlerId: 1234 })
  run(linux.emit)
  assert.deepEqual(events, [{ event: '__proto__', payload: { n: 1 }, id: 4 }])

  // One payload emitted three times in a row comes as one script: each emission still has a
  // payload of its own, and a listener that throws ends only its own emission.
  events.length = 0
  internals.callbacks.set(1234, (event) => {
    events.push(JSON.parse(JSON.stringify(event)))
    event.payload.n++
    if (events.length === 1) throw new Error('the first emission fails')
  })
  run(linux.emitRepeated)
  assert.deepEqual(events, Array(3).fill({ event: '__proto__', payload: { n: 1 }, id: 4 }))

  const got = []
  const channel = new internals.Channel((message) => got.push(message))
  internals.callbacks.set(55, internals.callbacks.get(channel.id))
  for (const script of linux.channel) run(script)
  assert.equal(got.length, 2)
  assert.deepEqual(JSON.parse(JSON.stringify(got[0])), { first: true })
  assert.deepEqual([...new Uint8Array(got[1])], [7, 8])
  assert.equal(internals.callbacks.has(channel.id), false)  // the end marker cleaned up
})

// WebView2's one script world: the key holder first, then the web view layer and the page
// scripts, then the page's own code, which may replace any built-in. Built-ins the page could
// replace are per window (the context's own, or classes made here), never the test's.
// `holder` stands in for the key holder; `controller` is the service worker that controls the
// document, whose fetch event then sees each request the document makes (`workerSaw`).
function makeSharedWorldPage({ holder, respond, probe = () => sharedReply(''), frame = false, drop = true, controller = null }) {
  const page = { fetches: [], probes: [], posted: [], postedFrom: [], documents: [], tickets: [], warnings: [], drags: [], forged: [], workerSaw: [], pixelRatio: 1 }
  const listeners = []
  class PageEventTarget {
    addEventListener(type, listener, options) {
      listeners.push({ type, listener, capture: options === true || Boolean(options && options.capture) })
    }
    dispatchEvent(event) {
      for (const entry of listeners.slice()) if (entry.type === event.type) entry.listener(event)
      return true
    }
  }
  class PageCustomEvent {
    #detail
    constructor(type, init) {
      this.type = type
      // The engine reads every member of the init dictionary.
      if (init) void [init.bubbles, init.cancelable, init.composed]
      this.#detail = init && init.detail
    }
    get detail() {
      return this.#detail
    }
  }
  // The engine's drag events; what a listener did to one is kept beside it. Only events the
  // engine makes (`page.drag`) are trusted; the page's own `new Event(...)` are not.
  const eventState = new WeakMap()
  let engineMakesEvents = false
  class PageEvent {
    constructor(type) {
      this.type = type
      const trusted = engineMakesEvents
      // As in a browser: an own member of each event, which no script can redefine.
      Object.defineProperty(this, 'isTrusted', { get: () => trusted, enumerable: true })
      eventState.set(this, { prevented: false, stopped: false, stoppedHere: false })
    }
    preventDefault() {
      eventState.get(this).prevented = true
    }
    stopPropagation() {
      eventState.get(this).stopped = true
    }
    stopImmediatePropagation() {
      Object.assign(eventState.get(this), { stopped: true, stoppedHere: true })
    }
  }
  class PageMouseEvent extends PageEvent {
    #x
    #y
    constructor(type, x, y) {
      super(type)
      this.#x = x
      this.#y = y
    }
    get clientX() {
      return this.#x
    }
    get clientY() {
      return this.#y
    }
  }
  const dropEffects = new WeakMap()
  class PageDataTransfer {
    #types
    #files
    constructor(types, files) {
      this.#types = types
      this.#files = files
      dropEffects.set(this, 'none')
    }
    get types() {
      return Object.freeze(this.#types.slice())
    }
    get files() {
      return this.#files
    }
    get dropEffect() {
      return dropEffects.get(this)
    }
    set dropEffect(value) {
      dropEffects.set(this, value)
    }
  }
  class PageDragEvent extends PageMouseEvent {
    #data
    constructor(type, x, y, data) {
      super(type, x, y)
      this.#data = data
    }
    get dataTransfer() {
      return this.#data
    }
  }
  // A drag event for an element of the page: the window's capture listeners first, then, unless
  // propagation was stopped, the rest (the page's handlers on the element and as it bubbles).
  page.drag = (type, { x = 0, y = 0, types = ['Files'], files = null } = {}) => {
    const data = new PageDataTransfer(types, files)
    engineMakesEvents = true
    const event = new PageDragEvent(type, x, y, data)
    engineMakesEvents = false
    const state = eventState.get(event)
    for (const capture of [true, false]) {
      for (const entry of listeners.slice()) {
        if (entry.type !== type || entry.capture !== capture) continue
        entry.listener(event)
        if (state.stoppedHere) break
      }
      if (state.stopped) break
    }
    return { prevented: state.prevented, stopped: state.stopped, dropEffect: dropEffects.get(data) }
  }
  class PageServiceWorkerContainer {
    get controller() {
      return controller
    }
  }
  page.control = (worker) => (controller = worker)
  class PageHeaders extends Headers {}
  class PageResponse {
    #response
    constructor(response) {
      this.#response = response
    }
    get headers() {
      return new PageHeaders(this.#response.headers)
    }
    text() {
      return settleInPage(this.#response.text())
    }
    arrayBuffer() {
      return settleInPage(this.#response.arrayBuffer())
    }
  }
  // What the bridge's scripts post, read as bridge/world_messages.hpp does: "M" + document token
  // + line break + message (the engine gives the address), and under the seal "D" + token, "T" +
  // tickets each ending in a comma, "F" + kind, then "," + x + "," + y unless the drag left.
  function readPosted(message, objects) {
    const forged = () => page.forged.push(objects === undefined ? message : { message, objects })
    if (typeof message !== 'string') return forged()
    if (message[0] === 'M') {
      const cut = message.indexOf('\n')
      page.postedFrom.push(message.slice(1, cut))
      page.posted.push(message.slice(cut + 1))
      return
    }
    const rest = message.slice(1 + SEAL.length)
    if (message.slice(1, 1 + SEAL.length) !== SEAL) return forged()
    if (message[0] === 'D') page.documents.push(rest)
    else if (message[0] === 'T') page.tickets.push(...rest.split(',').slice(0, -1))
    else if (message[0] === 'F') {
      const [fileDrag, ...position] = rest.split(',')
      const left = fileDrag === 'leave'
      if (left && position.length === 0) page.drags.push({ fileDrag })
      else if (!left && position.length === 2 && position.every((n) => /^-?[0-9]+$/.test(n)))
        page.drags.push({ fileDrag, x: Number(position[0]), y: Number(position[1]), ...(objects && { objects }) })
      else forged()
    } else forged()
  }
  let ContextPromise
  const settleInPage = (promise) => new ContextPromise((resolve, reject) => promise.then(resolve, reject))
  const context = Object.assign(Object.create(PageEventTarget.prototype), {
    console: { warn: (...args) => page.warnings.push(args), error: () => {}, log: console.log },
    crypto: { getRandomValues: (array) => crypto.getRandomValues(array) },
    setInterval,
    clearInterval,
    setTimeout,
    Headers: PageHeaders,
    Response: PageResponse,
    TextEncoder: class extends TextEncoder {},
    TextDecoder: class extends TextDecoder {},
    Blob,
    EventTarget: PageEventTarget,
    CustomEvent: PageCustomEvent,
    Event: PageEvent,
    // This key holder answers through events only; the page scripts read messages all the same.
    MessageEvent: class extends PageEvent {
      get data() {
        return undefined
      }
      get source() {
        return null
      }
    },
    MouseEvent: PageMouseEvent,
    DragEvent: PageDragEvent,
    DataTransfer: PageDataTransfer,
    ServiceWorkerContainer: PageServiceWorkerContainer,
    navigator: { serviceWorker: new PageServiceWorkerContainer() },
    document: { addEventListener() {} },
    fetch: (url, init) =>
      new ContextPromise((resolve, reject) => {
        // The engine reads the request options as a browser does.
        let request
        try {
          request = new Request(url, init)
        } catch (failure) {
          reject(failure)
          return
        }
        if (controller !== null)
          page.workerSaw.push({ url, headers: [...request.headers], body: init.body })
        if (init.method === 'GET') {
          page.probes.push(url)
          resolve(probe(url))
          return
        }
        page.fetches.push({ url, init, headers: request.headers })
        Promise.resolve(respond(url, init)).then((answer) => resolve(new PageResponse(answer)), reject)
      }),
    chrome: {
      webview: {
        // The engine hands strings over as they are. As on the native side, only strings count,
        // and names, tickets and drags only under the seal; the rest is kept apart.
        postMessage: (message) => readPosted(message),
        // The objects go over as they are, beside the message.
        postMessageWithAdditionalObjects: (message, objects) => readPosted(message, objects)
      }
    }
  })
  Object.defineProperty(context, 'devicePixelRatio', { get: () => page.pixelRatio, configurable: true })
  vm.createContext(context)
  vm.runInContext(`var window = globalThis; var self = globalThis; var top = ${frame ? '{}' : 'globalThis'}`, context)
  ContextPromise = vm.runInContext('Promise', context)
  // The engine's responses inherit from the window's Object.prototype, as in a browser.
  Object.setPrototypeOf(PageResponse.prototype, vm.runInContext('Object.prototype', context))
  const engineStringify = vm.runInContext('JSON.stringify', context)
  const scripts = render(['windows', '0', 'shared', drop ? 'drop' : 'nodrop'])
  for (const script of holder ? [holder, ...scripts.world.slice(1)] : scripts.world)
    vm.runInContext(script, context)
  vm.runInContext(scripts.layer, context)
  for (const script of scripts.page) vm.runInContext(script, context)
  page.window = context
  page.internals = context.__SHELL_INTERNALS__
  page.run = (code) => vm.runInContext(code, context)
  return page
}

const sharedReply = (body, { type = 'application/json', response = 'ok' } = {}) =>
  new Response(body, { headers: { 'Content-Type': type, ...(response ? { 'Shell-Response': response } : {}) } })

test('in WebView2\'s one world the key holder sends calls over both transports', async () => {
  const replies = [
    sharedReply('"Hello"'),
    sharedReply('"no"', { response: 'error' }),
    sharedReply(new Uint8Array([1, 2, 3]), { type: 'application/octet-stream' })
  ]
  const page = makeSharedWorldPage({ respond: () => replies.shift() })
  const { internals, fetches } = page
  assert.equal(page.window.__SHELL_POST_TO_NATIVE__, undefined)

  const options = { headers: { 'X-Extra': '1', 'Shell-Invoke-Key': 'forged' } }
  assert.equal(await internals.invoke('greet', { name: 'Mira' }, options), 'Hello')
  assert.equal(fetches[0].url, 'http://ipc.localhost/greet')
  assert.equal(fetches[0].init.body, '{"name":"Mira"}')
  const headers = fetches[0].headers
  assert.equal(headers.get('Shell-Invoke-Key'), KEY)
  assert.equal(headers.get('Content-Type'), 'application/json')
  assert.equal(headers.get('X-Extra'), '1')
  assert.ok(page.tickets.includes(headers.get('Shell-Body-Ticket')))

  await assert.rejects(internals.invoke('x', page.run('new Uint16Array([1, 258])')), (e) => e === 'no')
  const bytes = fetches[1]
  assert.deepEqual([...bytes.init.body], [1, 0, 2, 1])
  assert.equal(bytes.headers.get('Content-Type'), 'application/octet-stream')
  assert.equal(bytes.headers.get('Shell-Invoke-Key'), KEY)
  assert.deepEqual([...new Uint8Array(await internals.invoke('y', page.run('new Uint8Array([5]).buffer')))], [1, 2, 3])

  // A page whose policy refuses the endpoint: the message channel, with the key added.
  const refused = makeSharedWorldPage({ respond: () => sharedReply('null'),
    probe: () => Promise.reject(new TypeError('Refused by policy')) })
  const first = refused.internals.invoke('greet', { name: 'Mira' })
  await waitFor(() => refused.posted.length === 1)
  const message = JSON.parse(refused.posted[0])
  assert.equal(message.__SHELL_INVOKE_KEY__, KEY)
  assert.equal(message.cmd, 'greet')
  refused.internals.runCallback(message.callback, 'Hi')
  assert.equal(await first, 'Hi')
  refused.run(`window.ipc.postMessage('hello')`)
  assert.equal(refused.posted[1], 'hello')
  // The document named itself once, under the seal, and every message carries that name.
  assert.equal(refused.documents.length, 1)
  assert.match(refused.documents[0], /^[0-9a-f]{32}$/)
  assert.deepEqual(refused.postedFrom, [refused.documents[0], refused.documents[0]])
  assert.notEqual(page.documents[0], refused.documents[0])
})

test('in a WebView2 frame, where no key holder answers, a call fails at once', async () => {
  const page = makeSharedWorldPage({ respond: () => sharedReply('"Hello"'), frame: true })
  await assert.rejects(page.internals.invoke('greet', { name: 'Mira' }),
    (e) => e === 'the bridge answers the top document only')
  assert.deepEqual([page.fetches, page.posted, page.tickets, page.probes], [[], [], [], []])
})

// Replaces, after the bridge's scripts, every built-in a key holder could call with one that
// notes its receiver and arguments and walks `.caller` from there, then runs the original.
const HOSTILE_PAGE = `
  const reflectApply = Reflect.apply
  const define = Object.defineProperty
  const describe = Object.getOwnPropertyDescriptor
  const push = Array.prototype.push
  // Without a prototype, so that noting a value sets off no setter of this page.
  var seen = Object.setPrototypeOf([], null)
  var callers = Object.setPrototypeOf([], null)
  const note = (self, args, spy) => {
    reflectApply(push, seen, [self])
    for (let i = 0; i < args.length; i++) reflectApply(push, seen, [args[i]])
    let f = spy
    for (let depth = 0; depth < 20; depth++) {
      try { f = f.caller } catch { break }
      if (!f) break
      reflectApply(push, callers, [f])
    }
  }
  const wrap = (holder, name) => {
    const original = holder[name]
    const spy = function () { note(this, arguments, spy); return reflectApply(original, this, arguments) }
    define(holder, name, { __proto__: null, value: spy, writable: true, configurable: true })
  }
  const wrapGetter = (holder, name) => {
    const original = describe(holder, name).get
    const spy = function () { note(this, [], spy); return reflectApply(original, this, []) }
    define(holder, name, { __proto__: null, get: spy, configurable: true })
  }
  const typed = Object.getPrototypeOf(Uint8Array.prototype)
  const getters = [[typed, 'buffer'], [typed, 'byteLength'], [typed, 'byteOffset'],
    [typed, Symbol.toStringTag], [ArrayBuffer.prototype, 'byteLength'],
    [CustomEvent.prototype, 'detail'], [Response.prototype, 'headers'], [Promise, Symbol.species],
    [ServiceWorkerContainer.prototype, 'controller']]
  for (let i = 0; i < getters.length; i++) wrapGetter(getters[i][0], getters[i][1])
  const methods = [
    [String.prototype, 'slice', 'indexOf', 'lastIndexOf', 'toLowerCase', 'split', 'padStart', 'charAt'],
    [Number.prototype, 'toString'],
    [Array.prototype, 'push', 'shift', 'join', 'map', 'slice', 'indexOf', Symbol.iterator],
    [Array, 'from', 'isArray'],
    [Object, 'keys', 'assign', 'defineProperty', 'getOwnPropertyDescriptor', 'setPrototypeOf'],
    [Number, 'isInteger'],
    [JSON, 'stringify', 'parse'],
    [Reflect, 'apply'],
    [Function.prototype, 'call', 'apply', 'bind'],
    [Promise.prototype, 'then', 'catch', 'finally'],
    [Promise, 'resolve'],
    [typed, 'set', 'subarray', 'slice', 'indexOf', Symbol.iterator],
    [ArrayBuffer.prototype, 'slice'],
    [Headers.prototype, 'set', 'append', 'get', 'forEach'],
    [Response.prototype, 'text', 'arrayBuffer'],
    [TextDecoder.prototype, 'decode'],
    [TextEncoder.prototype, 'encode'],
    [EventTarget.prototype, 'dispatchEvent', 'addEventListener'],
    [Map.prototype, 'get', 'set', 'has'],
    [Set.prototype, 'has', 'add'],
    [crypto, 'getRandomValues'],
    [chrome.webview, 'postMessage'],
    [window, 'fetch', 'encodeURIComponent', 'String']
  ]
  for (let i = 0; i < methods.length; i++)
    for (let j = 1; j < methods[i].length; j++) wrap(methods[i][0], methods[i][j])
  const promiseConstructor = Promise
  define(Promise.prototype, 'constructor', { __proto__: null, configurable: true,
    get: function spy() { note(this, [], spy); return promiseConstructor } })
  // Members read on objects that do not have them of their own, and members set on them.
  const members = ['toJSON', 'then', 'signal', 'method', 'body', 'headers', 'mode', 'credentials',
    'cache', 'redirect', 'referrer', 'referrerPolicy', 'integrity', 'keepalive', 'window', 'duplex',
    'priority', 'detail', 'bubbles', 'cancelable', 'composed', 'message', 'bodyTickets', 'seal', 'value',
    'get', 'set', 'enumerable', 'configurable', 'writable', '0', '1', '2', '3', '4', '5', '6',
    Symbol.iterator, Symbol.toPrimitive, 'shell-invoke-key', 'Shell-Invoke-Key']
  for (let i = 0; i < members.length; i++) {
    const name = members[i]
    define(Object.prototype, name, { __proto__: null, configurable: true,
      get: function spy() { note(this, [], spy); return undefined },
      set: function spy(value) {
        note(this, [value], spy)
        define(this, name, { __proto__: null, value, writable: true, enumerable: true, configurable: true })
      } })
  }
  const types = ['__SHELL_BRIDGE_CALL__', '__SHELL_BRIDGE_REPLY__', '__SHELL_IPC_POST__']
  for (let i = 0; i < types.length; i++)
    window.addEventListener(types[i], (e) => reflectApply(push, seen, [e, e.detail]))
`

// Whether a value the page noted holds one of the secrets, read with the test's own built-ins.
// The window itself is left out: node reads its members through the page's own built-ins.
function secretFinder(secrets, window) {
  const typed = Object.getPrototypeOf(Uint8Array.prototype)
  const viewBuffer = Object.getOwnPropertyDescriptor(typed, 'buffer').get
  const visited = new Set([window, vm.runInContext('globalThis', window)])
  const unboxString = String.prototype.valueOf
  const holdsSecret = (value) => {
    if (typeof value === 'string') return secrets.some((secret) => value.includes(secret))
    // A sloppy-mode function called on a string receives it boxed, as its `this`.
    if (types.isStringObject(value)) return holdsSecret(unboxString.call(value))
    if (value === null || typeof value !== 'object' || visited.has(value)) return false
    visited.add(value)
    if (ArrayBuffer.isView(value) && !(value instanceof DataView))
      return holdsSecret(Buffer.from(viewBuffer.call(value)).toString('latin1'))
    if (types.isAnyArrayBuffer(value)) return holdsSecret(Buffer.from(value).toString('latin1'))
    return Reflect.ownKeys(value).some((k) => {
      const descriptor = Object.getOwnPropertyDescriptor(value, k)
      return descriptor && 'value' in descriptor && holdsSecret(descriptor.value)
    })
  }
  return holdsSecret
}

test('in WebView2\'s one world no page code receives the invoke key or a body ticket', async () => {
  // The isolated world's key holder, given the sender it expects, in reach of the page's
  // built-ins: the same hostile page must catch it, or it would prove nothing.
  const isolatedHolder = `;(() => {
    const post = chrome.webview.postMessage
    Object.defineProperty(globalThis, '__SHELL_POST_TO_NATIVE__', { value: (message) => post('M' + '\\n' + message) })
    Object.defineProperty(globalThis, '__SHELL_ANNOUNCE_BODY_TICKETS__', { value: (tickets) => post('T' + Array.prototype.join.call(tickets, ',') + ',') })
  })();` + render(['windows']).world[1]
  const shared = render(['windows', '0', 'shared']).world[0]
  // The shared key holder with one uncaptured built-in, which the page's spy receives the key
  // through as its (boxed) receiver: the finder must see that.
  const uncaptured = shared.replace(
    "headers['shell-invoke-key'] = invokeKey", "headers['shell-invoke-key'] = invokeKey.slice(0)")
  assert.notEqual(uncaptured, shared)
  const cases = [
    [shared, null],
    [isolatedHolder, (f) => f.secretSeen || f.holderReached],
    [uncaptured, (f) => f.secretSeen]
  ]
  for (const [holder, leakFound] of cases) {
    let failing = false
    const page = makeSharedWorldPage({
      holder,
      respond: () => (failing ? Promise.reject(new TypeError('blocked')) : sharedReply('"ok"'))
    })
    page.run(HOSTILE_PAGE)
    const { internals } = page
    const found = () => {
      const holdsSecret = secretFinder([KEY, SEAL, ...page.tickets], page.window)
      const seen = Array.from(page.window.seen)
      const callers = Array.from(page.window.callers)
      return {
        secretSeen: seen.some(holdsSecret),
        holderReached: callers.some((f) => holder.includes(Function.prototype.toString.call(f))),
        seen,
        callers
      }
    }
    if (leakFound) {
      // The call reaches the native side after the holder has handed its values over.
      internals.invoke('greet', { name: 'Mira' }, { headers: { 'X-Extra': '1' } })
      await waitFor(() => page.fetches.length + page.posted.length > 0)
      assert.ok(leakFound(found()), 'the hostile page caught no leak from a leaking holder')
      continue
    }
    assert.equal(await internals.invoke('greet', { name: 'Mira' }, { headers: { 'X-Extra': '1', 'X-Other': '2' } }), 'ok')
    assert.equal(await internals.invoke('greet', page.run('new Uint8Array([1, 2])')), 'ok')
    failing = true
    internals.invoke('greet', { name: 'Again' })
    await waitFor(() => page.posted.length === 1)
    internals.invoke('greet', { name: 'Channel' })
    page.run(`window.dispatchEvent(new CustomEvent('__SHELL_BRIDGE_CALL__', { detail: 'C{"cmd":"x"}' }))`)
    page.run(`window.ipc.postMessage('{"plain":1}')`)
    page.drag('dragenter', { x: 1, y: 2 })
    page.drag('drop', { x: 1, y: 2, files: page.run('[]') })

    assert.deepEqual(page.drags.map((d) => d.fileDrag), ['enter', 'drop'])
    assert.equal(page.fetches.length, 3)
    assert.ok(page.fetches.every(({ headers }) => headers.get('Shell-Invoke-Key') === KEY))
    assert.equal(page.fetches[0].headers.get('X-Other'), '2')
    assert.equal(Buffer.from(page.fetches[1].init.body).toString('hex'), '0102')
    assert.equal(page.posted.length, 4)
    assert.ok(page.posted.slice(0, 3).every((message) => JSON.parse(message).__SHELL_INVOKE_KEY__ === KEY))
    assert.equal(page.posted[3], '{"plain":1}')
    const { secretSeen, holderReached, seen, callers } = found()
    assert.ok(seen.length > 100 && callers.length > 0, 'the page saw the bridge at work')
    assert.equal(secretSeen, false)
    assert.equal(holderReached, false)
  }
})

test('in WebView2\'s one world the key holder reads nothing the page settles a request with', async () => {
  const page = makeSharedWorldPage({ respond: () => sharedReply('"ok"') })
  // Every object becomes a thenable: the engine's response too, which the page then settles
  // with a proxy that notes any use.
  page.run(`
    var trapped = []
    const proxy = new Proxy({}, new Proxy({}, { get: (_, trap) => (...args) => {
      trapped.push(trap)
      return Reflect[trap](...args)
    } }))
    Object.defineProperty(Object.prototype, 'then', { configurable: true, get() {
      return this instanceof Response ? (resolve, reject) => reject(proxy) : undefined
    } })
  `)
  page.internals.invoke('greet', {})
  await waitFor(() => page.posted.length === 1)
  assert.equal(JSON.parse(page.posted[0]).__SHELL_INVOKE_KEY__, KEY)
  assert.deepEqual(Array.from(page.window.trapped), [])
})

test('in WebView2 a service worker that controls the document never sees the invoke key', async () => {
  const worker = {}
  const cases = [
    ['controlled from the start', true],
    // Taken over after a first call, by a page that then hides its worker from the holder.
    ['controlled later', false]
  ]
  for (const [name, fromStart] of cases) {
    const page = makeSharedWorldPage({ respond: () => sharedReply('"ok"'), controller: fromStart ? worker : null })
    if (!fromStart) {
      assert.equal(await page.internals.invoke('greet', {}), 'ok', name)
      page.control(worker)
      page.run(`Object.defineProperty(ServiceWorkerContainer.prototype, 'controller', { get: () => null })`)
    }
    // The call and the next go over the message channel, with the key.
    for (const who of ['Mira', 'Ada']) {
      const call = page.internals.invoke('greet', { name: who })
      await waitFor(() => page.posted.length === 1)
      const message = JSON.parse(page.posted.shift())
      assert.deepEqual([message.__SHELL_INVOKE_KEY__, message.payload], [KEY, { name: who }], name)
      page.internals.runCallback(message.callback, 'Hi')
      assert.equal(await call, 'Hi', name)
    }
    assert.equal(page.fetches.length, fromStart ? 0 : 1, name)
    assert.match(String(page.warnings[0][1]), /a service worker controls this document/, name)
    const holdsSecret = secretFinder([KEY, SEAL, ...page.tickets], page.window)
    assert.equal(page.workerSaw.some(holdsSecret), false, name)
  }
})

test('in WebView2 names, tickets and drags the page posts itself count for nothing', async () => {
  const page = makeSharedWorldPage({ respond: () => sharedReply('"ok"') })
  page.run(`
    for (let i = 0; i < 2000; i++) chrome.webview.postMessage('Tpage' + i + ',')
    chrome.webview.postMessage('Ta guess,guessed,')
    chrome.webview.postMessage('D' + 'f'.repeat(32))
    chrome.webview.postMessage('Fenter,1,2')
    chrome.webview.postMessageWithAdditionalObjects('Fdrop,1,2', [])
    // The native side reads strings only.
    chrome.webview.postMessage({ bodyTickets: ['object'] })
  `)
  assert.equal(page.forged.length, 2005)
  assert.equal(page.documents.length, 1)
  assert.equal(await page.internals.invoke('greet', { name: 'Mira' }), 'ok')
  assert.ok(page.tickets.includes(page.fetches[0].headers.get('Shell-Body-Ticket')))
  assert.ok(page.tickets.every((ticket) => /^[0-9a-f]{32}$/.test(ticket)))
  // The shell's drag state is untouched: a drag from outside is entered afresh.
  page.drag('dragenter', { x: 3, y: 4 })
  assert.deepEqual(page.drags, [{ fileDrag: 'enter', x: 3, y: 4 }])
})

test('in WebView2 drag events the page dispatches itself are passed by', () => {
  const page = makeSharedWorldPage({ respond: () => sharedReply('null') })
  page.run(`
    const files = new DataTransfer(['Files'], [])
    dispatchEvent(new Event('dragstart'))
    for (const type of ['dragenter', 'dragover', 'drop', 'dragleave'])
      dispatchEvent(new DragEvent(type, 5, 5, files))
  `)
  assert.deepEqual(page.drags, [])
  // Drop handling is still the shell's.
  assert.deepEqual(page.drag('dragenter', { x: 3, y: 4 }), { prevented: true, stopped: true, dropEffect: 'copy' })
  page.drag('drop', { x: 3, y: 4, files: page.run('[]') })
  assert.deepEqual(page.drags.map((d) => d.fileDrag), ['enter', 'drop'])
})

// The page's own drag handlers, on the window in both phases, noting every event they see.
const PAGE_DRAG_HANDLERS = `
  var pageSaw = []
  for (const type of ['dragenter', 'dragover', 'dragleave', 'drop']) {
    addEventListener(type, (e) => pageSaw.push('capture ' + e.type), true)
    addEventListener(type, (e) => pageSaw.push(e.type))
  }
`

test('in WebView2 a file drag from outside is the shell\'s, in physical pixels', () => {
  const page = makeSharedWorldPage({ respond: () => sharedReply('null') })
  page.run(PAGE_DRAG_HANDLERS)
  page.pixelRatio = 1.5
  const files = page.run('({ length: 2 })')
  const handled = [
    page.drag('dragenter', { x: 10.4, y: 20.2 }),
    // Into a child: the drag is still in the window.
    page.drag('dragenter', { x: 11, y: 20.2 }),
    // Resting, then moving.
    page.drag('dragover', { x: 10.4, y: 20.2 }),
    page.drag('dragover', { x: 30, y: 40 }),
    // Over to a sibling, which is entered before the first is left.
    page.drag('dragenter', { x: 31, y: 40 }),
    page.drag('dragleave', { x: 31, y: 40 }),
    page.drag('drop', { x: 31, y: 40, files })
  ]
  assert.deepEqual(page.drags, [
    { fileDrag: 'enter', x: 16, y: 30 },
    { fileDrag: 'over', x: 45, y: 60 },
    { fileDrag: 'drop', x: 47, y: 60, objects: files }
  ])
  // The engine's own file list, not a copy the page could have shaped.
  assert.equal(page.drags[2].objects, files)
  for (const event of handled) assert.deepEqual(event, { prevented: true, stopped: true, dropEffect: 'copy' })
  assert.deepEqual(Array.from(page.window.pageSaw), [])
  assert.deepEqual(page.posted, [])
})

test('in WebView2 a file drag that leaves the window is reported once, when it has left', () => {
  const page = makeSharedWorldPage({ respond: () => sharedReply('null') })
  page.drag('dragenter', { x: 1, y: 1 })
  page.drag('dragenter', { x: 2, y: 1 })
  page.drag('dragleave', { x: 2, y: 1 })
  assert.deepEqual(page.drags.map((d) => d.fileDrag), ['enter'])
  page.drag('dragleave', { x: 0, y: 0 })
  // A stray leave after that is no second one.
  page.drag('dragleave', { x: 0, y: 0 })
  assert.deepEqual(page.drags.map((d) => d.fileDrag), ['enter', 'leave'])
  // A new drag is entered afresh.
  page.drag('dragenter', { x: 5, y: 5 })
  assert.deepEqual(page.drags.map((d) => d.fileDrag), ['enter', 'leave', 'enter'])
})

test('in WebView2 drags other than files from outside stay the page\'s', () => {
  const cases = [
    ['a text drag', {}, (page) => [
      page.drag('dragenter', { types: ['text/plain'] }),
      page.drag('drop', { types: ['text/plain', 'text/html'] })
    ]],
    ['a drag of an image of the page, which carries a file', {}, (page) => {
      page.drag('dragstart')
      const handled = [page.drag('dragenter'), page.drag('drop')]
      page.drag('dragend')
      return handled
    }],
    ['a file drag into a window whose record turns drags off', { drop: false },
      (page) => [page.drag('dragenter'), page.drag('drop')]]
  ]
  for (const [name, options, act] of cases) {
    const page = makeSharedWorldPage({ respond: () => sharedReply('null'), ...options })
    page.run(PAGE_DRAG_HANDLERS)
    const handled = act(page)
    assert.deepEqual(page.drags, [], name)
    assert.deepEqual(Array.from(page.window.pageSaw), ['capture dragenter', 'dragenter', 'capture drop', 'drop'], name)
    for (const event of handled) assert.deepEqual(event, { prevented: false, stopped: false, dropEffect: 'none' }, name)
  }
  // Once the page's own drag has ended, files from outside are the shell's again.
  const page = makeSharedWorldPage({ respond: () => sharedReply('null') })
  page.drag('dragstart')
  page.drag('dragend')
  page.drag('dragenter')
  assert.deepEqual(page.drags.map((d) => d.fileDrag), ['enter'])
})

test('in WebView2 the file drag script calls none of the built-ins the page replaced', () => {
  const page = makeSharedWorldPage({ respond: () => sharedReply('null') })
  page.run(`
    var called = []
    const trap = (holder, name) => Object.defineProperty(holder, name, { configurable: true,
      get() { called.push(name); return undefined }, set() { called.push(name) } })
    trap(DragEvent.prototype, 'dataTransfer')
    trap(DataTransfer.prototype, 'types')
    trap(DataTransfer.prototype, 'files')
    trap(DataTransfer.prototype, 'dropEffect')
    trap(MouseEvent.prototype, 'clientX')
    trap(window, 'devicePixelRatio')
    Event.prototype.preventDefault = () => called.push('preventDefault')
    Event.prototype.stopImmediatePropagation = () => called.push('stopImmediatePropagation')
    chrome.webview.postMessage = () => called.push('postMessage')
    chrome.webview.postMessageWithAdditionalObjects = () => called.push('postMessageWithAdditionalObjects')
    Function.prototype.call = () => called.push('call')
  `)
  page.pixelRatio = 2
  assert.deepEqual(page.drag('dragenter', { x: 3, y: 4 }), { prevented: true, stopped: true, dropEffect: 'copy' })
  page.drag('drop', { x: 3, y: 4, files: page.run('[]') })
  assert.deepEqual(page.drags.map(({ fileDrag, x, y }) => [fileDrag, x, y]), [['enter', 6, 8], ['drop', 6, 8]])
  assert.deepEqual(Array.from(page.window.called), [])
})
