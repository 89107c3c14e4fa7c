// The page API in a fake window: what each module hands to invoke, how replies become objects,
// and that the opener's module can still add itself afterwards.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import vm from 'node:vm'
import { readFileSync } from 'node:fs'

import { fileURLToPath } from 'node:url'

import { pageApiBundle, pageApiDeclarations } from '../../../bridge/scripts/page_api_bundle.mjs'

const root = fileURLToPath(new URL('../../../', import.meta.url))
const source = (path) => readFileSync(new URL(`../../../${path}`, import.meta.url), 'utf8')

function makePage(answers = {}) {
  const page = { calls: [], callbacks: new Map(), unregistered: [] }
  let nextId = 1
  class Channel {
    constructor(onmessage) {
      this.onmessage = onmessage
      this.id = nextId++
    }
    __SHELL_TO_IPC_KEY__() {
      return `__CHANNEL__:${this.id}`
    }
    toJSON() {
      return this.__SHELL_TO_IPC_KEY__()
    }
  }
  const context = {
    isShell: true,
    __SHELL_INTERNALS__: {
      plugins: { path: { sep: '/', delimiter: ':' } },
      metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
      __SHELL_TO_IPC_KEY__: '__SHELL_TO_IPC_KEY__',
      Channel,
      transformCallback(callback) {
        const id = nextId++
        page.callbacks.set(id, callback)
        return id
      },
      convertFileSrc: (p, protocol = 'asset') => `${protocol}://localhost/${encodeURIComponent(p)}`,
      invoke(cmd, payload = {}) {
        // What the bridge would send: the JSON form of the payload.
        page.calls.push({ cmd, payload: JSON.parse(JSON.stringify(payload)) })
        const answer = answers[cmd]
        if (answer instanceof Error) return Promise.reject(answer.message)
        return Promise.resolve(typeof answer === 'function' ? answer(payload) : answer ?? null)
      }
    },
    __SHELL_EVENT_PLUGIN_INTERNALS__: {
      unregisterListener: (event, id) => page.unregistered.push([event, id])
    }
  }
  vm.createContext(context)
  vm.runInContext('var window = globalThis', context)
  vm.runInContext(pageApiBundle(root), context)
  vm.runInContext(source('plugins/opener/scripts/page_api.js'), context)
  page.api = context.__SHELL__
  page.last = () => page.calls[page.calls.length - 1]
  return page
}

test('the root holds every module, each frozen, and the opener module after them', () => {
  const { api } = makePage()
  assert.deepEqual(Object.keys(api), [
    'app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview',
    'webviewWindow', 'window', 'opener'
  ])
  for (const name of Object.keys(api)) assert.ok(Object.isFrozen(api[name]), name)
  assert.throws(() => {
    'use strict'
    api.app.getName = () => 'evil'
  })
})

test('module functions call their commands with named members', async () => {
  const page = makePage()
  const { api } = page
  const win = api.window.getCurrentWindow()
  const cases = [
    [() => api.app.getName(), 'plugin:app|name', {}],
    [() => api.app.getShellVersion(), 'plugin:app|shell_version', {}],
    [() => api.app.setTheme('dark'), 'plugin:app|set_app_theme', { theme: 'dark' }],
    [() => api.app.removeDataStore([1, 2]), 'plugin:app|remove_data_store', { uuid: [1, 2] }],
    [() => api.path.join('a', 'b'), 'plugin:path|join', { paths: ['a', 'b'] }],
    [() => api.path.basename('/a/b.txt', '.txt'), 'plugin:path|basename', { path: '/a/b.txt', ext: '.txt' }],
    [() => api.path.homeDir(), 'plugin:path|resolve_directory', { directory: 'Home', path: null }],
    [() => api.path.appConfigDir(), 'plugin:path|resolve_directory', { directory: 'AppConfig', path: null }],
    [() => api.path.isAbsolute('/x'), 'plugin:path|is_absolute', { path: '/x' }],
    [() => win.innerSize(), 'plugin:window|inner_size', { label: 'main' }],
    [() => win.setTitle('T'), 'plugin:window|set_title', { label: 'main', value: 'T' }],
    [() => win.setSize(new api.dpi.LogicalSize(400, 300)), 'plugin:window|set_size',
      { label: 'main', value: { type: 'Logical', width: 400, height: 300 } }],
    [() => win.setPosition(new api.dpi.PhysicalPosition(5, 6)), 'plugin:window|set_position',
      { label: 'main', value: { type: 'Physical', x: 5, y: 6 } }],
    [() => win.isMaximized(), 'plugin:window|is_maximized', { label: 'main' }],
    [() => api.window.monitorFromPoint(10, 20), 'plugin:window|monitor_from_point', { label: 'main', x: 10, y: 20 }],
    [() => api.webview.getCurrentWebview().setZoom(1.5), 'plugin:webview|set_webview_zoom', { label: 'main', value: 1.5 }],
    [() => api.webviewWindow.getCurrentWebviewWindow().size(), 'plugin:webview|webview_size', { label: 'main' }],
    [() => api.webviewWindow.getCurrentWebviewWindow().title(), 'plugin:window|title', { label: 'main' }],
    [() => api.event.emit('ping', { n: 1 }), 'plugin:event|emit', { event: 'ping', payload: { n: 1 } }],
    [() => api.event.emitTo('other', 'ping', 2), 'plugin:event|emit_to',
      { target: { kind: 'AnyLabel', label: 'other' }, event: 'ping', payload: 2 }],
    [() => new api.core.Resource(7).close(), 'plugin:resources|close', { rid: 7 }],
    [() => api.core.checkPermissions('opener'), 'plugin:opener|check_permissions', {}],
    [() => api.tray.TrayIcon.removeById('t'), 'plugin:tray|remove_by_id', { id: 't' }]
  ]
  for (const [call, cmd, payload] of cases) {
    await call().catch(() => {})
    assert.deepEqual(page.last(), { cmd, payload }, cmd)
  }
})

test('geometry replies become dpi objects that convert between logical and physical', async () => {
  const { api } = makePage({
    'plugin:window|inner_size': { width: 800, height: 600 },
    'plugin:window|outer_position': { x: -10, y: 20 },
    'plugin:window|available_monitors': [
      { name: 'X', size: { width: 1920, height: 1080 }, position: { x: 0, y: 0 }, scaleFactor: 2 }
    ]
  })
  const win = api.window.getCurrentWindow()
  const size = await win.innerSize()
  assert.ok(size instanceof api.dpi.PhysicalSize)
  assert.deepEqual(JSON.parse(JSON.stringify(size.toLogical(2))), { type: 'Logical', width: 400, height: 300 })
  assert.deepEqual([(await win.outerPosition()).x, (await win.outerPosition()).y], [-10, 20])
  const [monitor] = await api.window.availableMonitors()
  assert.equal(monitor.size.width, 1920)
  assert.equal(monitor.scaleFactor, 2)
})

test('listen sends a target and a handler, and its stop function unlistens both sides', async () => {
  const page = makePage({ 'plugin:event|listen': 42 })
  const seen = []
  const stop = await page.api.event.listen('news', (e) => seen.push(e.payload), { target: 'main' })
  const call = page.last()
  assert.equal(call.cmd, 'plugin:event|listen')
  assert.deepEqual(call.payload.target, { kind: 'AnyLabel', label: 'main' })
  page.callbacks.get(call.payload.handler)({ event: 'news', payload: 'hi' })
  assert.deepEqual(seen, ['hi'])
  await stop()
  assert.deepEqual(page.unregistered, [['news', 42]])
  assert.deepEqual(page.last(), { cmd: 'plugin:event|unlisten', payload: { event: 'news', eventId: 42 } })

  // without a target every listener is reached; a window's helper names its own window
  await page.api.event.listen('any', () => {})
  assert.deepEqual(page.last().payload.target, { kind: 'Any' })
  await page.api.window.getCurrentWindow().onResized(() => {})
  assert.deepEqual(page.last().payload.target, { kind: 'Window', label: 'main' })
  assert.equal(page.last().payload.event, page.api.event.ShellEvent.WINDOW_RESIZED)
})

test('once unlistens before it calls the handler', async () => {
  const page = makePage({ 'plugin:event|listen': 3 })
  let calls = 0
  await page.api.event.once('one', () => calls++)
  page.callbacks.get(page.last().payload.handler)({ event: 'one', payload: null })
  assert.equal(calls, 1)
  assert.deepEqual(page.unregistered, [['one', 3]])
})

test('a close request destroys the window unless the handler prevents it', async () => {
  for (const prevent of [false, true]) {
    const page = makePage({ 'plugin:event|listen': 1 })
    await page.api.window.getCurrentWindow().onCloseRequested((e) => prevent && e.preventDefault())
    await page.callbacks.get(page.last().payload.handler)({ event: 'shell://close-requested', payload: null })
    const destroyed = page.calls.some((c) => c.cmd === 'plugin:window|destroy')
    assert.equal(destroyed, !prevent)
  }
})

test('images: bytes travel as arrays, rgba comes back as a Uint8Array', async () => {
  const page = makePage({
    'plugin:image|from_bytes': 9,
    'plugin:image|rgba': [1, 2, 3, 4],
    'plugin:image|size': { width: 1, height: 1 }
  })
  const image = await page.api.image.Image.fromBytes(new Uint8Array([137, 80, 78, 71]).buffer)
  assert.deepEqual(page.last().payload, { bytes: [137, 80, 78, 71] })
  assert.equal(image.rid, 9)
  const rgba = await image.rgba()
  assert.equal(Object.prototype.toString.call(rgba), '[object Uint8Array]')
  assert.deepEqual([...rgba], [1, 2, 3, 4])
  assert.deepEqual(await image.size(), { width: 1, height: 1 })
  await image.close()
  assert.deepEqual(page.last(), { cmd: 'plugin:resources|close', payload: { rid: 9 } })
})

test('menus send a channel for activations and refer to items by rid and kind', async () => {
  let rid = 0
  const page = makePage({ 'plugin:menu|new': () => [++rid, `id${rid}`] })
  const activated = []
  const item = await page.api.menu.MenuItem.new({ text: 'Open', action: (id) => activated.push(id) })
  const newCall = page.last().payload
  assert.equal(newCall.kind, 'MenuItem')
  assert.deepEqual(newCall.options, { text: 'Open' })
  assert.match(newCall.handler, /^__CHANNEL__:\d+$/)
  const menu = await page.api.menu.Menu.new({ items: [item, { item: 'Separator' }] })
  // A plain object becomes a native item of its own first, so that its action can be reached.
  const separator = page.calls[page.calls.length - 2].payload
  assert.equal(separator.kind, 'Predefined')
  assert.deepEqual(separator.options, { item: 'Separator' })
  assert.deepEqual(page.last().payload.options.items, [[1, 'MenuItem'], [2, 'Predefined']])
  await menu.append([{ text: 'Later', checked: true }])
  assert.deepEqual(page.last(), {
    cmd: 'plugin:menu|append',
    payload: { rid: 3, kind: 'Menu', items: [[4, 'Check']] }
  })
  await menu.popup(new page.api.dpi.LogicalPosition(3, 4))
  assert.deepEqual(page.last(), {
    cmd: 'plugin:menu|popup',
    payload: { rid: 3, kind: 'Menu', window: null, at: { type: 'Logical', x: 3, y: 4 } }
  })
  await menu.setAsWindowMenu()
  assert.deepEqual(page.last(), { cmd: 'plugin:menu|set_as_window_menu', payload: { rid: 3, window: null } })
})

test('addPluginListener falls back to registerListener when register_listener fails', async () => {
  const page = makePage({ 'plugin:app|register_listener': new Error('Command register_listener not found') })
  const listener = await page.api.core.addPluginListener('app', 'back-button', () => {})
  assert.deepEqual(page.calls.map((c) => c.cmd), ['plugin:app|register_listener', 'plugin:app|registerListener'])
  await listener.unregister()
  assert.deepEqual(page.last().payload, { event: 'back-button', channelId: listener.channelId })
})

test('mocks answer invoke in place of the shell until cleared', async () => {
  const page = makePage()
  const { mocks, app, window: win } = page.api
  mocks.mockIPC((cmd) => (cmd === 'plugin:app|name' ? 'mocked' : null))
  mocks.mockWindows('second')
  assert.equal(await app.getName(), 'mocked')
  assert.equal(win.getCurrentWindow().label, 'second')
  assert.equal(page.calls.length, 0)
  mocks.clearMocks()
  await app.getName()
  assert.equal(page.calls.length, 1)
  assert.equal(win.getCurrentWindow().label, 'main')
})

test('mockIPC intercepts a call of every module, the opener included, and mocked windows are listed', async () => {
  const page = makePage()
  const { api } = page
  const seen = []
  api.mocks.mockIPC((cmd, payload) => {
    seen.push({ cmd, payload: JSON.parse(JSON.stringify(payload)) })
    return null
  })
  api.mocks.mockWindows('second', 'third')
  // One call per module that sends commands; dpi and mocks send none.
  const cases = {
    app: [() => api.app.getName(), 'plugin:app|name', {}],
    core: [() => api.core.invoke('greet', { name: 'Ada' }), 'greet', { name: 'Ada' }],
    event: [() => api.event.emit('ping', 1), 'plugin:event|emit', { event: 'ping', payload: 1 }],
    image: [() => api.image.Image.fromBytes([1, 2]), 'plugin:image|from_bytes', { bytes: [1, 2] }],
    menu: [() => api.menu.Menu.new(), 'plugin:menu|new', null],
    path: [() => api.path.homeDir(), 'plugin:path|resolve_directory', { directory: 'Home', path: null }],
    tray: [() => api.tray.TrayIcon.removeById('t'), 'plugin:tray|remove_by_id', { id: 't' }],
    webview: [() => api.webview.getCurrentWebview().setZoom(2), 'plugin:webview|set_webview_zoom',
      { label: 'second', value: 2 }],
    webviewWindow: [() => api.webviewWindow.getCurrentWebviewWindow().size(), 'plugin:webview|webview_size',
      { label: 'second' }],
    window: [() => api.window.getCurrentWindow().setTitle('T'), 'plugin:window|set_title',
      { label: 'second', value: 'T' }],
    opener: [() => api.opener.revealItemInDir('/tmp/a'), 'plugin:opener|reveal_item_in_dir', { paths: ['/tmp/a'] }]
  }
  assert.deepEqual(Object.keys(cases), Object.keys(api).filter((name) => !['dpi', 'mocks'].includes(name)))
  for (const [module, [call, cmd, payload]] of Object.entries(cases)) {
    seen.length = 0
    // A mocked reply of null may not be what the caller expects; only the call matters here.
    await call().catch(() => {})
    assert.ok(seen.length > 0, `${module}: mockIPC saw no call`)
    assert.equal(seen[0].cmd, cmd, module)
    if (payload) assert.deepEqual(seen[0].payload, payload, module)
    assert.deepEqual(page.calls, [], `${module}: a call reached the real invoke`)
  }
  const labels = (list) => Array.from(list, (w) => w.label)
  assert.deepEqual(labels(await api.window.getAllWindows()), ['second', 'third'])
  assert.deepEqual(labels(await api.webview.getAllWebviews()), ['second', 'third'])
  assert.deepEqual(labels(await api.webviewWindow.getAllWebviewWindows()), ['second', 'third'])
  assert.equal((await api.window.Window.getByLabel('third')).label, 'third')
  assert.deepEqual(page.calls, [])
})

test("a web view's drag helper listens to the drags of its window", async () => {
  const page = makePage({ 'plugin:event|listen': 5 })
  const seen = []
  await page.api.webview.getCurrentWebview().onDragDropEvent((e) => seen.push(e.payload))
  const listens = page.calls.filter((c) => c.cmd === 'plugin:event|listen')
  assert.equal(listens.length, 4)
  for (const call of listens) assert.deepEqual(call.payload.target, { kind: 'Window', label: 'main' })
  const drop = listens.find((c) => c.payload.event === page.api.event.ShellEvent.DRAG_DROP)
  page.callbacks.get(drop.payload.handler)({ event: drop.payload.event, payload: { paths: ['/a'], position: { x: 1, y: 2 } } })
  assert.equal(seen[0].type, 'drop')
  assert.deepEqual(seen[0].paths, ['/a'])
})

test('a new window emits created or error to its own listeners', async () => {
  for (const [answer, expected] of [[null, 'shell://created'], [new Error('no'), 'shell://error']]) {
    const page = makePage({ 'plugin:webview|create_webview_window': answer })
    const win = new page.api.webviewWindow.WebviewWindow('second', { url: '/x' })
    const seen = await new Promise((resolve) => {
      win.once('shell://created', () => resolve('shell://created'))
      win.once('shell://error', () => resolve('shell://error'))
    })
    assert.equal(seen, expected)
    assert.deepEqual(page.calls[0].payload, { options: { url: '/x', label: 'second' } })
  }
})

test('every member of every module is declared in the TypeScript declarations', () => {
  const declarations = pageApiDeclarations(root)
  const { api } = makePage()
  for (const [name, module] of Object.entries(api)) {
    const interfaceName = `${name.charAt(0).toUpperCase()}${name.slice(1)}Module`
    const start = declarations.indexOf(`interface ${interfaceName} {`)
    assert.notEqual(start, -1, `${interfaceName} is not declared`)
    const body = declarations.slice(start, declarations.indexOf('\n  }', start))
    for (const member of Object.keys(module))
      assert.match(body, new RegExp(`\\n\\s+(readonly )?${member}[(<:?]`), `${name}.${member}`)
  }
})
