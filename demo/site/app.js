// A tour of the shell: each panel asks window.__SHELL__ one part of what it can do and shows
// the answer or the failure's text. Panels run independently, so one failure stops no other.
'use strict'

// Checked against the page API's declarations (bridge/scripts/page_api.d.ts and the plugins') by
// the test suite.
const api = window.__SHELL__
/** @type {(id: string) => any} */
const $ = (id) => document.getElementById(id)

// The permission set's refusal names the command; it is an answer worth showing, not a fault.
const isRefusal = (failure) => /^Command \S+ not allowed by ACL$/.test(String(failure))

function showValue(output, text) {
  output.textContent = text
  output.dataset.state = 'ok'
  markPanel(output)
}

function showFailure(output, failure) {
  output.textContent = String(failure)
  output.dataset.state = isRefusal(failure) ? 'refused' : 'error'
  markPanel(output)
}

// A panel is in error while one of its outputs holds a failure other than a refusal of the
// permission set. Panels still setting up keep no state until they are done.
function markPanel(element) {
  const section = element.closest('[data-section]')
  if (!section || !section.dataset.state) return
  section.dataset.state = section.querySelector('output[data-state="error"]') ? 'error' : 'ok'
}

/**
 * Waits for `promise`, puts its answer (through `format`) or its failure in the output `id`.
 * @template T
 * @param {string} id
 * @param {Promise<T>} promise
 * @param {(value: T) => string} [format]
 */
async function answer(id, promise, format = String) {
  const output = $(id)
  try {
    const value = await promise
    showValue(output, format(value))
    return value
  } catch (failure) {
    showFailure(output, failure)
    return undefined
  }
}

const size = (s) => `${s.width}×${s.height}`
const position = (p) => `${p.x}, ${p.y}`
const yesNo = (value) => (value ? 'yes' : 'no')
const monitor = (m) =>
  m ? `${m.name ?? 'unnamed'} ${size(m.size)} at ${position(m.position)} scale ${m.scaleFactor}` : 'none'

// ---- app ----

async function appPanel() {
  await Promise.all([
    answer('app-name', api.app.getName()),
    answer('app-version', api.app.getVersion()),
    answer('app-identifier', api.app.getIdentifier()),
    answer('app-shell-version', api.app.getShellVersion()),
    answer('app-bundle-type', api.app.getBundleType(), (type) => type ?? 'none'),
    greet()
  ])
}

// An application command of this product, through the page API's invoke.
function greet() {
  return answer('greet-result', api.core.invoke('greet', { name: $('greet-name').value }))
}

$('greet-form').addEventListener('submit', (event) => {
  event.preventDefault()
  if (api) greet()
})

// ---- window: filled in at start, then kept up to date by the window's own events ----

const currentWindow = api && api.window.getCurrentWindow()

function readWindow() {
  const w = currentWindow
  return Promise.all([
    answer('window-inner-size', w.innerSize(), size),
    answer('window-outer-size', w.outerSize(), size),
    answer('window-inner-position', w.innerPosition(), position),
    answer('window-outer-position', w.outerPosition(), position),
    answer('window-focused', w.isFocused(), yesNo),
    answer('window-maximized', w.isMaximized(), yesNo),
    answer('window-fullscreen', w.isFullscreen(), yesNo),
    answer('window-scale-factor', w.scaleFactor()),
    answer('window-theme', w.theme(), (theme) => theme ?? 'system'),
    answer('window-title', w.title()),
    readWebviewGeometry()
  ])
}

// Events come in bursts while the user drags; one read runs at a time and the last event of a
// burst always starts one more, so the panel settles on the final state.
let reading = null
let readAgain = false
// The web view takes its new size after the window's resize event; the page sees that as its own.
addEventListener('resize', () => api && rereadWindow())
function rereadWindow() {
  if (reading) {
    readAgain = true
    return
  }
  reading = readWindow().finally(() => {
    reading = null
    if (readAgain) {
      readAgain = false
      rereadWindow()
    }
  })
}

function logEvent(name, detail) {
  const log = $('event-log')
  const entry = document.createElement('li')
  entry.textContent = detail === undefined ? name : `${name}  ${detail}`
  log.prepend(entry)
  while (log.children.length > 4) log.lastElementChild.remove()
}

async function windowPanel() {
  const w = currentWindow
  await Promise.all([
    w.onResized((e) => {
      showValue($('window-inner-size'), size(e.payload))
      logEvent('resize', size(e.payload))
      rereadWindow()
    }),
    w.onMoved((e) => {
      logEvent('move', position(e.payload))
      rereadWindow()
    }),
    w.onFocusChanged((e) => {
      showValue($('window-focused'), yesNo(e.payload))
      logEvent(e.payload ? 'focus' : 'blur')
    }),
    w.onScaleChanged((e) => {
      showValue($('window-scale-factor'), String(e.payload.scaleFactor))
      logEvent('scale-change', e.payload.scaleFactor)
      rereadWindow()
    }),
    w.onThemeChanged((e) => {
      showValue($('window-theme'), e.payload)
      logEvent('theme-changed', e.payload)
    })
  ])
  await readWindow()
}

const windowActions = {
  maximize: () => currentWindow.maximize(),
  unmaximize: () => currentWindow.unmaximize(),
  minimize: () => currentWindow.minimize(),
  setTitle: () => currentWindow.setTitle(`Velmora — ${new Date().toLocaleTimeString()}`),
  alwaysOnTop: async () => currentWindow.setAlwaysOnTop(!(await currentWindow.isAlwaysOnTop())),
  center: () => currentWindow.center()
}

$('window-buttons').addEventListener('click', async (event) => {
  const action = event.target.dataset && event.target.dataset.action
  if (!action || !api) return
  const output = $('window-action')
  try {
    await windowActions[action]()
    showValue(output, `${action}: done`)
    rereadWindow()
  } catch (failure) {
    showFailure(output, failure)
  }
})

// ---- web view ----

function readWebviewGeometry() {
  const view = api.webview.getCurrentWebview()
  return Promise.all([
    answer('webview-position', view.position(), position),
    answer('webview-size', view.size(), size)
  ])
}

async function webviewPanel() {
  const labels = (list) => list.map((item) => item.label).join(', ')
  showValue($('webview-label'), api.webview.getCurrentWebview().label)
  await Promise.all([
    answer('webview-labels', api.webview.getAllWebviews(), labels),
    answer('webview-windows', api.window.getAllWindows(), labels),
    readWebviewGeometry()
  ])
}

// ---- monitors and the cursor ----

function readCursor() {
  return answer('monitor-cursor', api.window.cursorPosition(), position)
}

let cursorQueued = false
addEventListener('pointermove', () => {
  if (cursorQueued || !api) return
  cursorQueued = true
  requestAnimationFrame(() => readCursor().finally(() => (cursorQueued = false)))
})

async function monitorsPanel() {
  await Promise.all([
    answer('monitor-current', currentWindow.currentMonitor(), monitor),
    answer('monitor-primary', api.window.primaryMonitor(), monitor),
    answer('monitor-available', api.window.availableMonitors(), (all) => all.map(monitor).join('; ')),
    readCursor()
  ])
}

// ---- paths ----

const SAMPLE = ['/srv/velmora', './notes/../drafts', 'tour.final.md']
const MESSY = '/srv//velmora/./notes/../tour.md'

async function pathsPanel() {
  const list = $('path-directories')
  const names = /** @type {ShellApi.BaseDirectoryName[]} */ (Object.keys(api.path.BaseDirectory))
  const rows = names.map(async (name) => {
    const term = document.createElement('dt')
    const value = document.createElement('dd')
    const output = document.createElement('output')
    output.id = `path-dir-${name}`
    term.textContent = name
    value.append(output)
    list.append(term, value)
    try {
      showValue(output, await api.path.resolveDirectory(name))
    } catch (failure) {
      // Some desktops lack a folder (no templates, no runtime folder): that is their answer.
      output.textContent = String(failure)
      output.dataset.state = 'absent'
    }
  })
  $('path-sample').textContent = SAMPLE.join(' + ')
  $('path-messy').textContent = MESSY
  const joined = (await answer('path-join', api.path.join(...SAMPLE))) ?? SAMPLE.join('/')
  await Promise.all([
    ...rows,
    answer('path-normalize', api.path.normalize(MESSY)),
    answer('path-basename', api.path.basename(joined)),
    answer('path-dirname', api.path.dirname(joined)),
    answer('path-extname', api.path.extname(joined))
  ])
}

// ---- events: a round trip through the shell's event system ----

let pings = 0
async function ping() {
  const sent = { count: ++pings, at: performance.now() }
  await api.event.emit('tour://ping', sent)
}

async function eventsPanel() {
  const output = $('event-round-trip')
  let answered
  const arrived = new Promise((resolve) => (answered = resolve))
  /** @param {ShellApi.Event<{ count: number, at: number }>} e */
  const cameBack = (e) => {
    const ms = (performance.now() - e.payload.at).toFixed(1)
    showValue(output, `ping #${e.payload.count} came back in ${ms} ms`)
    answered()
  }
  await api.event.listen('tour://ping', cameBack)
  await ping()
  await arrived
}

$('event-emit').addEventListener('click', () => api && ping().catch((f) => showFailure($('event-round-trip'), f)))

// ---- image: the page encodes a PNG, the shell decodes it, the page draws the shell's pixels ----

const PICTURE = 16

// A colour ramp: red grows to the right, green downwards, blue falls along the diagonal.
function pictureRgba() {
  const pixels = new Uint8ClampedArray(PICTURE * PICTURE * 4)
  for (let y = 0; y < PICTURE; y++) {
    for (let x = 0; x < PICTURE; x++) {
      const at = (y * PICTURE + x) * 4
      pixels.set([x * 16, y * 16, 255 - (x + y) * 8, 255], at)
    }
  }
  return pixels
}

async function encodePng(rgba) {
  const canvas = document.createElement('canvas')
  canvas.width = PICTURE
  canvas.height = PICTURE
  canvas.getContext('2d').putImageData(new ImageData(rgba, PICTURE, PICTURE), 0, 0)
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'))
  return blob.arrayBuffer()
}

async function imagePanel() {
  const output = $('image-answer')
  try {
    const source = pictureRgba()
    const png = await encodePng(source)
    const image = await api.image.Image.fromBytes(png)
    const [{ width, height }, rgba] = await Promise.all([image.size(), image.rgba()])
    await image.close()
    const drawn = $('image-drawn')
    drawn.width = width
    drawn.height = height
    drawn.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0)
    const same = rgba.length === source.length && rgba.every((value, i) => value === source[i])
    showValue(
      output,
      `The page drew a ramp and sent ${png.byteLength} bytes of PNG; the shell decoded ` +
        `${width}×${height} pixels, ${rgba.length} bytes of RGBA, drawn here: ` +
        (same ? 'every pixel as sent.' : 'the pixels changed!')
    )
  } catch (failure) {
    showFailure(output, failure)
  }
}

// ---- menu: a native context menu for one panel ----

async function menuPanel() {
  const output = $('menu-answer')
  const picked = (text) => () => showValue(output, `Picked “${text}”`)
  const compact = await api.menu.CheckMenuItem.new({
    id: 'compact',
    text: 'Compact panels',
    checked: false,
    action: async () => {
      const on = await compact.isChecked()
      document.body.classList.toggle('compact', on)
      showValue(output, `“Compact panels” is now ${on ? 'on' : 'off'}`)
    }
  })
  const accents = ['Plum', 'Teal', 'Amber'].map((name) => ({
    id: `accent-${name.toLowerCase()}`,
    text: name,
    action: () => {
      document.body.dataset.accent = name.toLowerCase()
      showValue(output, `Picked the accent “${name}”`)
    }
  }))
  const menu = await api.menu.Menu.new({
    items: [
      { id: 'hello', text: 'Say hello', action: picked('Say hello') },
      compact,
      { item: 'Separator' },
      await api.menu.Submenu.new({ id: 'accent', text: 'Accent colour', items: accents })
    ]
  })
  const kinds = (await menu.items()).map((item) => item.kind)
  showValue(output, `Ready: ${kinds.join(', ')}`)
  const popup = () => menu.popup().catch((failure) => showFailure(output, failure))
  // A right-click or the keyboard's menu key.
  $('menu-panel').addEventListener('contextmenu', (event) => {
    event.preventDefault()
    popup()
  })
}

// ---- opener: links and paths go to the desktop's own programs ----

async function openerPanel() {
  const output = $('opener-answer')
  const appData = await api.path.appDataDir()
  $('opener-reveal').title = appData
  showValue(output, 'New-tab links and openUrl go to your browser.')
  $('opener-link').addEventListener('click', () =>
    showValue(output, `The link went to the opener: ${$('opener-link').href}`)
  )
  $('opener-url').addEventListener('click', async () => {
    const url = 'https://example.com/velmora/open-url'
    try {
      await api.opener.openUrl(url)
      showValue(output, `Opened ${url}`)
    } catch (failure) {
      showFailure(output, failure)
    }
  })
  $('opener-reveal').addEventListener('click', async () => {
    try {
      await api.opener.revealItemInDir(appData)
      showValue(output, `Revealed ${appData}`)
    } catch (failure) {
      showFailure(output, failure)
    }
  })
}

// ---- the tour ----

const PANELS = {
  app: appPanel,
  window: windowPanel,
  monitors: monitorsPanel,
  paths: pathsPanel,
  events: eventsPanel,
  image: imagePanel,
  menu: menuPanel,
  opener: openerPanel,
  webview: webviewPanel
}

// A panel the shell leaves unanswered must not keep the rest of the tour from being shown.
const PANEL_PATIENCE_MS = 10000
const patience = (ms) =>
  new Promise((_, reject) =>
    setTimeout(() => reject(new Error(`No answer from the shell within ${ms / 1000} s`)), ms)
  )

// Marks a panel done; a failure its setup threw is shown at its foot.
function settlePanel(section, failure) {
  section.dataset.state = 'ok'
  if (failure !== undefined) {
    const note = document.createElement('output')
    note.className = 'block'
    section.append(note)
    showFailure(note, failure)
  }
  markPanel(section)
  return section.dataset.state
}

async function tour() {
  const sections = [...document.querySelectorAll('section')]
  if (!api) {
    for (const section of sections) settlePanel(section, 'The page API is not available in this window.')
    return sections.map((s) => [s.dataset.section, s.dataset.state])
  }
  return Promise.all(
    sections.map(async (section) => {
      let failure
      try {
        await Promise.race([PANELS[section.dataset.section](), patience(PANEL_PATIENCE_MS)])
      } catch (caught) {
        failure = caught
      }
      return [section.dataset.section, settlePanel(section, failure)]
    })
  )
}

tour().then((states) => {
  const failed = states.filter(([, state]) => state !== 'ok').map(([name]) => name)
  $('tour-status').textContent = failed.length
    ? `${states.length - failed.length} of ${states.length} panels answered; failed: ${failed.join(', ')}`
    : `All ${states.length} panels answered by the shell`
  document.documentElement.dataset.tour = 'painted'
  // Two animation frames after the update the frame holding it is on screen; the headless
  // demo run waits for this before it takes its screenshot.
  requestAnimationFrame(() =>
    requestAnimationFrame(() =>
      fetch('/painted', { method: 'POST', body: JSON.stringify(Object.fromEntries(states)) }).catch(
        () => {}
      )
    )
  )
})
