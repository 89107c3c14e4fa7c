// The page API: window.__SHELL__, one frozen module per plugin. Every function is a thin wrapper
// of `__SHELL_INTERNALS__.invoke` that names its arguments as members of the payload. The types
// a front end sees are declared in page_api.d.ts next to this file.
//
// Shapes shared by every module:
//   size      { type: 'Logical' | 'Physical', width, height }   (dpi.LogicalSize / PhysicalSize)
//   position  { type: 'Logical' | 'Physical', x, y }             (dpi.LogicalPosition / ...)
//   monitor   { name, size, position, scaleFactor }              (physical size and position)
//   theme     'light' | 'dark'
// Getters answer in physical pixels; setters take either kind.
'use strict'
;(function () {
  const internals = window.__SHELL_INTERNALS__
  const TO_IPC_KEY = internals.__SHELL_TO_IPC_KEY__

  // Test doubles installed by the mocks module sit in front of the bridge, because the bridge's
  // own members are read-only.
  const mocked = { ipc: null, windows: null, convertFileSrc: null }

  function invoke(cmd, payload = {}, options) {
    if (mocked.ipc) {
      try {
        return Promise.resolve(mocked.ipc(cmd, payload, options))
      } catch (failure) {
        return Promise.reject(failure)
      }
    }
    return internals.invoke(cmd, payload, options)
  }
  const plugin = (name) => (command, payload, options) =>
    invoke(`plugin:${name}|${command}`, payload, options)

  function currentLabels() {
    if (mocked.windows) return { window: mocked.windows.current, webview: mocked.windows.current }
    const metadata = internals.metadata || {}
    return {
      window: (metadata.currentWindow && metadata.currentWindow.label) || 'main',
      webview: (metadata.currentWebview && metadata.currentWebview.label) || 'main'
    }
  }

  // ---- core ----

  // A native object the page holds by its resource identifier; close() frees it.
  class Resource {
    #rid
    constructor(rid) {
      this.#rid = rid
    }
    get rid() {
      return this.#rid
    }
    async close() {
      await invoke('plugin:resources|close', { rid: this.#rid })
    }
  }

  class PluginListener {
    constructor(pluginName, event, channelId) {
      this.plugin = pluginName
      this.event = event
      this.channelId = channelId
    }
    async unregister() {
      await invoke(`plugin:${this.plugin}|remove_listener`, {
        event: this.event,
        channelId: this.channelId
      })
    }
  }

  async function addPluginListener(pluginName, event, callback) {
    const handler = new internals.Channel(callback)
    try {
      await invoke(`plugin:${pluginName}|register_listener`, { event, handler })
    } catch {
      await invoke(`plugin:${pluginName}|registerListener`, { event, handler })
    }
    return new PluginListener(pluginName, event, handler.id)
  }

  const core = Object.freeze({
    invoke,
    transformCallback: (callback, once = false) => internals.transformCallback(callback, once),
    convertFileSrc: (filePath, protocol = 'asset') =>
      mocked.convertFileSrc
        ? mocked.convertFileSrc(filePath, protocol)
        : internals.convertFileSrc(filePath, protocol),
    isShell: () => !!window.isShell,
    Channel: internals.Channel,
    Resource,
    PluginListener,
    addPluginListener,
    checkPermissions: (pluginName) => invoke(`plugin:${pluginName}|check_permissions`),
    requestPermissions: (pluginName) => invoke(`plugin:${pluginName}|request_permissions`),
    __SHELL_TO_IPC_KEY__: TO_IPC_KEY
  })

  // ---- dpi ----

  class LogicalSize {
    constructor(width, height) {
      this.type = 'Logical'
      this.width = width
      this.height = height
    }
    toLogical() {
      return this
    }
    toPhysical(scaleFactor) {
      return new PhysicalSize(
        Math.round(this.width * scaleFactor),
        Math.round(this.height * scaleFactor)
      )
    }
    [TO_IPC_KEY]() {
      return { type: this.type, width: this.width, height: this.height }
    }
    toJSON() {
      return this[TO_IPC_KEY]()
    }
  }
  class PhysicalSize extends LogicalSize {
    constructor(width, height) {
      super(width, height)
      this.type = 'Physical'
    }
    toLogical(scaleFactor) {
      return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor)
    }
    toPhysical() {
      return this
    }
  }
  class LogicalPosition {
    constructor(x, y) {
      this.type = 'Logical'
      this.x = x
      this.y = y
    }
    toLogical() {
      return this
    }
    toPhysical(scaleFactor) {
      return new PhysicalPosition(Math.round(this.x * scaleFactor), Math.round(this.y * scaleFactor))
    }
    [TO_IPC_KEY]() {
      return { type: this.type, x: this.x, y: this.y }
    }
    toJSON() {
      return this[TO_IPC_KEY]()
    }
  }
  class PhysicalPosition extends LogicalPosition {
    constructor(x, y) {
      super(x, y)
      this.type = 'Physical'
    }
    toLogical(scaleFactor) {
      return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor)
    }
    toPhysical() {
      return this
    }
  }
  const dpi = Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition })

  const physicalSize = (s) => new PhysicalSize(s.width, s.height)
  const physicalPosition = (p) => new PhysicalPosition(p.x, p.y)
  const monitor = (m) =>
    m && {
      name: m.name ?? null,
      size: physicalSize(m.size),
      position: physicalPosition(m.position),
      scaleFactor: m.scaleFactor
    }

  // ---- event ----

  const ShellEvent = Object.freeze({
    WINDOW_RESIZED: 'shell://resize',
    WINDOW_MOVED: 'shell://move',
    WINDOW_CLOSE_REQUESTED: 'shell://close-requested',
    WINDOW_DESTROYED: 'shell://destroyed',
    WINDOW_FOCUS: 'shell://focus',
    WINDOW_BLUR: 'shell://blur',
    WINDOW_SCALE_FACTOR_CHANGED: 'shell://scale-change',
    WINDOW_THEME_CHANGED: 'shell://theme-changed',
    WINDOW_CREATED: 'shell://window-created',
    WEBVIEW_CREATED: 'shell://webview-created',
    DRAG_ENTER: 'shell://drag-enter',
    DRAG_OVER: 'shell://drag-over',
    DRAG_DROP: 'shell://drag-drop',
    DRAG_LEAVE: 'shell://drag-leave'
  })

  const eventTarget = (target) =>
    typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target

  async function unlisten(event, eventId) {
    window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId)
    await invoke('plugin:event|unlisten', { event, eventId })
  }

  async function listen(event, handler, options = {}) {
    const target = options.target === undefined ? { kind: 'Any' } : eventTarget(options.target)
    const eventId = await invoke('plugin:event|listen', {
      event,
      target,
      handler: internals.transformCallback(handler)
    })
    return () => unlisten(event, eventId)
  }

  async function once(event, handler, options = {}) {
    const stop = await listen(
      event,
      (data) => {
        stop()
        handler(data)
      },
      options
    )
    return stop
  }

  async function emit(event, payload) {
    await invoke('plugin:event|emit', { event, payload })
  }

  async function emitTo(target, event, payload) {
    await invoke('plugin:event|emit_to', { target: eventTarget(target), event, payload })
  }

  const event = Object.freeze({ listen, once, emit, emitTo, ShellEvent })

  // ---- image ----

  // Bytes travel as a plain array of numbers inside the JSON payload.
  function bytesOf(data) {
    if (Object.prototype.toString.call(data) === '[object ArrayBuffer]')
      return Array.from(new Uint8Array(data))
    if (ArrayBuffer.isView(data))
      return Array.from(new Uint8Array(data.buffer, data.byteOffset, data.byteLength))
    return Array.from(data)
  }

  // Decoded pixels held by the native side: 8-bit RGBA, rows top to bottom.
  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await plugin('image')('new', { rgba: bytesOf(rgba), width, height }))
    }
    // PNG, JPEG or ICO file contents.
    static async fromBytes(bytes) {
      return new Image(await plugin('image')('from_bytes', { bytes: bytesOf(bytes) }))
    }
    static async fromPath(path) {
      return new Image(await plugin('image')('from_path', { path }))
    }
    async rgba() {
      return new Uint8Array(await plugin('image')('rgba', { rid: this.rid }))
    }
    size() {
      return plugin('image')('size', { rid: this.rid })
    }
  }
  // Arguments that take an image accept an Image, bytes of an image file or a path.
  const imageArgument = (image) =>
    image == null
      ? null
      : image instanceof Image
        ? image.rid
        : typeof image === 'string'
          ? image
          : bytesOf(image)
  const image = Object.freeze({ Image })

  // ---- app ----

  const appCall = plugin('app')
  const app = Object.freeze({
    getName: () => appCall('name'),
    getVersion: () => appCall('version'),
    getIdentifier: () => appCall('identifier'),
    getShellVersion: () => appCall('shell_version'),
    getBundleType: () => appCall('bundle_type'),
    show: () => appCall('app_show'),
    hide: () => appCall('app_hide'),
    setTheme: (theme = null) => appCall('set_app_theme', { theme }),
    setDockVisibility: (visible) => appCall('set_dock_visibility', { visible }),
    defaultWindowIcon: async () => {
      const rid = await appCall('default_window_icon')
      return rid == null ? null : new Image(rid)
    },
    fetchDataStoreIdentifiers: () => appCall('fetch_data_store_identifiers'),
    removeDataStore: (uuid) => appCall('remove_data_store', { uuid })
  })

  // ---- menu ----

  const menuCall = plugin('menu')

  // Every menu object lives on the native side; `kind` tells the commands which one it is.
  class MenuItemBase extends Resource {
    #id
    #kind
    constructor(rid, id, kind) {
      super(rid)
      this.#id = id
      this.#kind = kind
    }
    get id() {
      return this.#id
    }
    get kind() {
      return this.#kind
    }
    static async _create(kind, options = {}) {
      const { action, items, icon, ...rest } = options
      const handler = new internals.Channel((id) => action && action(id))
      const itemRefs = items && (await itemReferences(items))
      const [rid, id] = await menuCall('new', {
        kind,
        options: {
          ...rest,
          ...(itemRefs ? { items: itemRefs } : {}),
          ...(icon !== undefined ? { icon: imageArgument(icon) } : {})
        },
        handler
      })
      return [rid, id]
    }
    [TO_IPC_KEY]() {
      return [this.rid, this.#kind]
    }
  }
  // Plain objects describe new items; each becomes a native item first, so its `action` works.
  function itemFromOptions(options) {
    if ('item' in options) return PredefinedMenuItem.new(options)
    if ('items' in options) return Submenu.new(options)
    if ('checked' in options) return CheckMenuItem.new(options)
    if ('icon' in options) return IconMenuItem.new(options)
    return MenuItem.new(options)
  }
  async function itemReferences(items) {
    const made = await Promise.all(
      [].concat(items).map((item) => (item instanceof MenuItemBase ? item : itemFromOptions(item)))
    )
    return made.map((item) => [item.rid, item.kind])
  }

  function itemFromReply({ rid, id, kind }) {
    const classes = { MenuItem, Check: CheckMenuItem, Icon: IconMenuItem, Predefined: PredefinedMenuItem, Submenu, Menu }
    const Class = classes[kind] || MenuItem
    return new Class(rid, id, kind)
  }

  // Shared by Menu and Submenu: the list of items.
  const containerMethods = {
    async append(items) {
      await menuCall('append', { rid: this.rid, kind: this.kind, items: await itemReferences(items) })
    },
    async prepend(items) {
      await menuCall('prepend', { rid: this.rid, kind: this.kind, items: await itemReferences(items) })
    },
    async insert(items, position) {
      await menuCall('insert', {
        rid: this.rid,
        kind: this.kind,
        items: await itemReferences(items),
        position
      })
    },
    async remove(item) {
      await menuCall('remove', { rid: this.rid, kind: this.kind, item: [item.rid, item.kind] })
    },
    async removeAt(position) {
      const found = await menuCall('remove_at', { rid: this.rid, kind: this.kind, position })
      return found ? itemFromReply(found) : null
    },
    async items() {
      return (await menuCall('items', { rid: this.rid, kind: this.kind })).map(itemFromReply)
    },
    async get(id) {
      const found = await menuCall('get', { rid: this.rid, kind: this.kind, id })
      return found ? itemFromReply(found) : null
    },
    // At the cursor when `at` is left out; `window` is a label, the calling window by default.
    async popup(at, window) {
      await menuCall('popup', {
        rid: this.rid,
        kind: this.kind,
        window: window && window.label ? window.label : window ?? null,
        at: at ?? null
      })
    }
  }
  const textMethods = {
    text() {
      return menuCall('text', { rid: this.rid, kind: this.kind })
    },
    async setText(text) {
      await menuCall('set_text', { rid: this.rid, kind: this.kind, text })
    },
    isEnabled() {
      return menuCall('is_enabled', { rid: this.rid, kind: this.kind })
    },
    async setEnabled(enabled) {
      await menuCall('set_enabled', { rid: this.rid, kind: this.kind, enabled })
    }
  }

  class MenuItem extends MenuItemBase {
    static async new(options) {
      return new MenuItem(...(await MenuItemBase._create('MenuItem', options)), 'MenuItem')
    }
    async setAccelerator(accelerator) {
      await menuCall('set_accelerator', { rid: this.rid, kind: this.kind, accelerator })
    }
  }
  Object.assign(MenuItem.prototype, textMethods)

  class CheckMenuItem extends MenuItem {
    static async new(options) {
      return new CheckMenuItem(...(await MenuItemBase._create('Check', options)), 'Check')
    }
    isChecked() {
      return menuCall('is_checked', { rid: this.rid, kind: this.kind })
    }
    async setChecked(checked) {
      await menuCall('set_checked', { rid: this.rid, kind: this.kind, checked })
    }
  }

  class IconMenuItem extends MenuItem {
    static async new(options) {
      return new IconMenuItem(...(await MenuItemBase._create('Icon', options)), 'Icon')
    }
    async setIcon(icon) {
      await menuCall('set_icon', { rid: this.rid, kind: this.kind, icon: imageArgument(icon) })
    }
  }

  // The usual items: separators, copy, paste, quit... `item` names one, as in
  // { item: 'Separator' } or { item: { About: { name: 'Velmora' } } }.
  class PredefinedMenuItem extends MenuItemBase {
    static async new(options) {
      return new PredefinedMenuItem(
        ...(await MenuItemBase._create('Predefined', options)),
        'Predefined'
      )
    }
  }
  Object.assign(PredefinedMenuItem.prototype, {
    text: textMethods.text,
    setText: textMethods.setText
  })

  class Submenu extends MenuItemBase {
    static async new(options) {
      return new Submenu(...(await MenuItemBase._create('Submenu', options)), 'Submenu')
    }
    async setAsWindowsMenuForNSApp() {
      await menuCall('set_as_windows_menu_for_nsapp', { rid: this.rid })
    }
    async setAsHelpMenuForNSApp() {
      await menuCall('set_as_help_menu_for_nsapp', { rid: this.rid })
    }
    async setIcon(icon) {
      await menuCall('set_icon', { rid: this.rid, kind: this.kind, icon: imageArgument(icon) })
    }
  }
  Object.assign(Submenu.prototype, containerMethods, textMethods)

  class Menu extends MenuItemBase {
    static async new(options) {
      return new Menu(...(await MenuItemBase._create('Menu', options)), 'Menu')
    }
    // The menu a desktop application usually has: the application, edit and window menus.
    static async default() {
      const [rid, id] = await menuCall('create_default')
      return new Menu(rid, id, 'Menu')
    }
    async setAsAppMenu() {
      const previous = await menuCall('set_as_app_menu', { rid: this.rid })
      return previous ? new Menu(previous[0], previous[1], 'Menu') : null
    }
    // Gives the window (a label, the calling window by default) this menu as its menu bar.
    async setAsWindowMenu(window) {
      const previous = await menuCall('set_as_window_menu', {
        rid: this.rid,
        window: window && window.label ? window.label : window ?? null
      })
      return previous ? new Menu(previous[0], previous[1], 'Menu') : null
    }
  }
  Object.assign(Menu.prototype, containerMethods)

  const menu = Object.freeze({
    Menu,
    Submenu,
    MenuItem,
    CheckMenuItem,
    IconMenuItem,
    PredefinedMenuItem
  })

  // ---- path ----

  const BaseDirectory = Object.freeze({
    Audio: 'Audio',
    Cache: 'Cache',
    Config: 'Config',
    Data: 'Data',
    LocalData: 'LocalData',
    Document: 'Document',
    Download: 'Download',
    Picture: 'Picture',
    Public: 'Public',
    Video: 'Video',
    Resource: 'Resource',
    Temp: 'Temp',
    AppConfig: 'AppConfig',
    AppData: 'AppData',
    AppLocalData: 'AppLocalData',
    AppCache: 'AppCache',
    AppLog: 'AppLog',
    Desktop: 'Desktop',
    Executable: 'Executable',
    Font: 'Font',
    Home: 'Home',
    Runtime: 'Runtime',
    Template: 'Template'
  })
  const pathCall = plugin('path')
  const directory = (name) => () => pathCall('resolve_directory', { directory: name, path: null })
  const dirFunctions = {}
  for (const name of Object.keys(BaseDirectory)) {
    dirFunctions[name.charAt(0).toLowerCase() + name.slice(1) + 'Dir'] = directory(name)
  }
  const pathConstants = () => internals.plugins.path || { sep: '/', delimiter: ':' }
  const path = Object.freeze({
    BaseDirectory,
    ...dirFunctions,
    // Resolves `path` against one of the base directories.
    resolveDirectory: (base, relative = null) =>
      pathCall('resolve_directory', { directory: base, path: relative }),
    sep: () => pathConstants().sep,
    delimiter: () => pathConstants().delimiter,
    resolve: (...paths) => pathCall('resolve', { paths }),
    normalize: (path) => pathCall('normalize', { path }),
    join: (...paths) => pathCall('join', { paths }),
    dirname: (path) => pathCall('dirname', { path }),
    extname: (path) => pathCall('extname', { path }),
    basename: (path, ext) => pathCall('basename', { path, ext: ext ?? null }),
    isAbsolute: (path) => pathCall('is_absolute', { path })
  })

  // ---- tray ----

  const trayCall = plugin('tray')
  class TrayIcon extends Resource {
    #id
    constructor(rid, id) {
      super(rid)
      this.#id = id
    }
    get id() {
      return this.#id
    }
    static async new(options = {}) {
      const { action, menu: trayMenu, icon, ...rest } = options
      const handler = new internals.Channel((e) => action && action(e))
      const [rid, id] = await trayCall('new', {
        options: {
          ...rest,
          ...(trayMenu ? { menu: [trayMenu.rid, trayMenu.kind] } : {}),
          ...(icon !== undefined ? { icon: imageArgument(icon) } : {})
        },
        handler
      })
      return new TrayIcon(rid, id)
    }
    static async getById(id) {
      const rid = await trayCall('get_by_id', { id })
      return rid == null ? null : new TrayIcon(rid, id)
    }
    static removeById(id) {
      return trayCall('remove_by_id', { id })
    }
    async setIcon(icon) {
      await trayCall('set_icon', { rid: this.rid, icon: imageArgument(icon) })
    }
    async setMenu(trayMenu) {
      await trayCall('set_menu', { rid: this.rid, menu: trayMenu ? [trayMenu.rid, trayMenu.kind] : null })
    }
    async setTooltip(tooltip) {
      await trayCall('set_tooltip', { rid: this.rid, tooltip })
    }
    async setTitle(title) {
      await trayCall('set_title', { rid: this.rid, title })
    }
    async setVisible(visible) {
      await trayCall('set_visible', { rid: this.rid, visible })
    }
    async setTempDirPath(path) {
      await trayCall('set_temp_dir_path', { rid: this.rid, path })
    }
    async setIconAsTemplate(asTemplate) {
      await trayCall('set_icon_as_template', { rid: this.rid, asTemplate })
    }
    async setShowMenuOnLeftClick(onLeft) {
      await trayCall('set_show_menu_on_left_click', { rid: this.rid, onLeft })
    }
  }
  const tray = Object.freeze({ TrayIcon })

  // ---- window ----

  const windowCall = plugin('window')

  // Listens on one window or web view; `created`/`error` listeners registered before the native
  // side answered a creation request are held here and called by the page API itself.
  function targetedEvents(kind) {
    return {
      listen(name, handler) {
        if (this._local(name, handler)) return Promise.resolve(() => this._unlocal(name, handler))
        return listen(name, handler, { target: { kind, label: this.label } })
      },
      once(name, handler) {
        if (this._local(name, handler, true)) return Promise.resolve(() => this._unlocal(name, handler))
        return once(name, handler, { target: { kind, label: this.label } })
      },
      emit(name, payload) {
        if (this._emitLocal(name, payload)) return Promise.resolve()
        return emit(name, payload)
      },
      emitTo(target, name, payload) {
        if (this._emitLocal(name, payload)) return Promise.resolve()
        return emitTo(target, name, payload)
      },
      _local(name, handler, onlyOnce = false) {
        if (name !== 'shell://created' && name !== 'shell://error') return false
        const list = (this._localListeners[name] ||= [])
        list.push(onlyOnce ? (e) => (this._unlocal(name, handler), handler(e)) : handler)
        list[list.length - 1].original = handler
        return true
      },
      _unlocal(name, handler) {
        const list = this._localListeners[name] || []
        this._localListeners[name] = list.filter((h) => h !== handler && h.original !== handler)
      },
      _emitLocal(name, payload) {
        if (name !== 'shell://created' && name !== 'shell://error') return false
        for (const h of [...(this._localListeners[name] || [])]) h({ event: name, id: -1, payload })
        return true
      }
    }
  }

  const sizeOf = (reply) => physicalSize(reply)
  const positionOf = (reply) => physicalPosition(reply)

  class Window {
    constructor(label, options = {}) {
      this.label = label
      Object.defineProperty(this, '_localListeners', { value: {} })
      if (!options.skip) {
        windowCall('create', { options: { ...options, label } })
          .then(() => this.emit('shell://created'))
          .catch((failure) => this.emit('shell://error', failure))
      }
    }
    static getCurrent() {
      return new Window(currentLabels().window, { skip: true })
    }
    static async getAll() {
      const labels = mocked.windows ? mocked.windows.all : await windowCall('get_all_windows')
      return labels.map((label) => new Window(label, { skip: true }))
    }
    static async getByLabel(label) {
      return (await Window.getAll()).find((w) => w.label === label) ?? null
    }

    _call(command, extra) {
      return windowCall(command, { label: this.label, ...extra })
    }
    _set(command, value) {
      return this._call(command, { value }).then(() => undefined)
    }

    // Geometry and state, physical pixels.
    async scaleFactor() {
      return this._call('scale_factor')
    }
    async innerPosition() {
      return positionOf(await this._call('inner_position'))
    }
    async outerPosition() {
      return positionOf(await this._call('outer_position'))
    }
    async innerSize() {
      return sizeOf(await this._call('inner_size'))
    }
    async outerSize() {
      return sizeOf(await this._call('outer_size'))
    }
    isFullscreen() {
      return this._call('is_fullscreen')
    }
    isMinimized() {
      return this._call('is_minimized')
    }
    isMaximized() {
      return this._call('is_maximized')
    }
    isFocused() {
      return this._call('is_focused')
    }
    isDecorated() {
      return this._call('is_decorated')
    }
    isResizable() {
      return this._call('is_resizable')
    }
    isMaximizable() {
      return this._call('is_maximizable')
    }
    isMinimizable() {
      return this._call('is_minimizable')
    }
    isClosable() {
      return this._call('is_closable')
    }
    isVisible() {
      return this._call('is_visible')
    }
    isEnabled() {
      return this._call('is_enabled')
    }
    isAlwaysOnTop() {
      return this._call('is_always_on_top')
    }
    title() {
      return this._call('title')
    }
    theme() {
      return this._call('theme')
    }
    async currentMonitor() {
      return monitor(await this._call('current_monitor'))
    }

    // Actions.
    center() {
      return this._set('center')
    }
    requestUserAttention(type = null) {
      return this._set('request_user_attention', type)
    }
    maximize() {
      return this._set('maximize')
    }
    unmaximize() {
      return this._set('unmaximize')
    }
    toggleMaximize() {
      return this._set('toggle_maximize')
    }
    minimize() {
      return this._set('minimize')
    }
    unminimize() {
      return this._set('unminimize')
    }
    show() {
      return this._set('show')
    }
    hide() {
      return this._set('hide')
    }
    close() {
      return this._set('close')
    }
    destroy() {
      return this._set('destroy')
    }
    startDragging() {
      return this._set('start_dragging')
    }
    // `direction`: 'North', 'SouthEast', ...
    startResizeDragging(direction) {
      return this._set('start_resize_dragging', direction)
    }

    // Setters: each sends { label, value }.
    setTitle(title) {
      return this._set('set_title', title)
    }
    setSize(size) {
      return this._set('set_size', size)
    }
    setMinSize(size) {
      return this._set('set_min_size', size ?? null)
    }
    setMaxSize(size) {
      return this._set('set_max_size', size ?? null)
    }
    setSizeConstraints(constraints) {
      return this._set('set_size_constraints', constraints)
    }
    setPosition(position) {
      return this._set('set_position', position)
    }
    setFullscreen(fullscreen) {
      return this._set('set_fullscreen', fullscreen)
    }
    setSimpleFullscreen(fullscreen) {
      return this._set('set_simple_fullscreen', fullscreen)
    }
    setFocus() {
      return this._set('set_focus')
    }
    setFocusable(focusable) {
      return this._set('set_focusable', focusable)
    }
    setResizable(resizable) {
      return this._set('set_resizable', resizable)
    }
    setEnabled(enabled) {
      return this._set('set_enabled', enabled)
    }
    setMaximizable(maximizable) {
      return this._set('set_maximizable', maximizable)
    }
    setMinimizable(minimizable) {
      return this._set('set_minimizable', minimizable)
    }
    setClosable(closable) {
      return this._set('set_closable', closable)
    }
    setDecorations(decorations) {
      return this._set('set_decorations', decorations)
    }
    setShadow(shadow) {
      return this._set('set_shadow', shadow)
    }
    setEffects(effects) {
      return this._set('set_effects', effects)
    }
    setAlwaysOnTop(alwaysOnTop) {
      return this._set('set_always_on_top', alwaysOnTop)
    }
    setAlwaysOnBottom(alwaysOnBottom) {
      return this._set('set_always_on_bottom', alwaysOnBottom)
    }
    setContentProtected(protectedContent) {
      return this._set('set_content_protected', protectedContent)
    }
    setSkipTaskbar(skip) {
      return this._set('set_skip_taskbar', skip)
    }
    setCursorGrab(grab) {
      return this._set('set_cursor_grab', grab)
    }
    setCursorVisible(visible) {
      return this._set('set_cursor_visible', visible)
    }
    setCursorIcon(icon) {
      return this._set('set_cursor_icon', icon)
    }
    setCursorPosition(position) {
      return this._set('set_cursor_position', position)
    }
    setIgnoreCursorEvents(ignore) {
      return this._set('set_ignore_cursor_events', ignore)
    }
    setBackgroundColor(color) {
      return this._set('set_background_color', color)
    }
    setIcon(icon) {
      return this._set('set_icon', imageArgument(icon))
    }
    setBadgeCount(count) {
      return this._set('set_badge_count', count ?? null)
    }
    setBadgeLabel(label) {
      return this._set('set_badge_label', label ?? null)
    }
    setOverlayIcon(icon) {
      return this._set('set_overlay_icon', icon == null ? null : imageArgument(icon))
    }
    setProgressBar(state) {
      return this._set('set_progress_bar', state)
    }
    setVisibleOnAllWorkspaces(visible) {
      return this._set('set_visible_on_all_workspaces', visible)
    }
    setTitleBarStyle(style) {
      return this._set('set_title_bar_style', style)
    }
    setTheme(theme = null) {
      return this._set('set_theme', theme)
    }

    // Event helpers: each resolves to a function that stops listening.
    onResized(handler) {
      return this.listen(ShellEvent.WINDOW_RESIZED, (e) => handler({ ...e, payload: physicalSize(e.payload) }))
    }
    onMoved(handler) {
      return this.listen(ShellEvent.WINDOW_MOVED, (e) => handler({ ...e, payload: physicalPosition(e.payload) }))
    }
    // The handler may call event.preventDefault() to keep the window open; otherwise the window
    // is destroyed once the handler has finished.
    onCloseRequested(handler) {
      return this.listen(ShellEvent.WINDOW_CLOSE_REQUESTED, async (e) => {
        let prevented = false
        await handler({ ...e, preventDefault: () => (prevented = true), isPreventDefault: () => prevented })
        if (!prevented) await this.destroy()
      })
    }
    async onFocusChanged(handler) {
      const stops = await Promise.all([
        this.listen(ShellEvent.WINDOW_FOCUS, (e) => handler({ ...e, payload: true })),
        this.listen(ShellEvent.WINDOW_BLUR, (e) => handler({ ...e, payload: false }))
      ])
      return () => stops.forEach((stop) => stop())
    }
    onScaleChanged(handler) {
      return this.listen(ShellEvent.WINDOW_SCALE_FACTOR_CHANGED, (e) =>
        handler({ ...e, payload: { scaleFactor: e.payload.scaleFactor, size: physicalSize(e.payload.size) } })
      )
    }
    onThemeChanged(handler) {
      return this.listen(ShellEvent.WINDOW_THEME_CHANGED, handler)
    }
    // One handler for the whole drag: payload.type is 'enter', 'over', 'drop' or 'leave'.
    async onDragDropEvent(handler) {
      const forward = (type) => (e) =>
        handler({
          ...e,
          payload: {
            type,
            ...(e.payload && e.payload.paths ? { paths: e.payload.paths } : {}),
            ...(e.payload && e.payload.position ? { position: physicalPosition(e.payload.position) } : {})
          }
        })
      const stops = await Promise.all([
        this.listen(ShellEvent.DRAG_ENTER, forward('enter')),
        this.listen(ShellEvent.DRAG_OVER, forward('over')),
        this.listen(ShellEvent.DRAG_DROP, forward('drop')),
        this.listen(ShellEvent.DRAG_LEAVE, forward('leave'))
      ])
      return () => stops.forEach((stop) => stop())
    }
  }
  Object.assign(Window.prototype, targetedEvents('Window'))

  const windowModule = Object.freeze({
    Window,
    getCurrentWindow: () => Window.getCurrent(),
    getAllWindows: () => Window.getAll(),
    currentMonitor: async () => monitor(await windowCall('current_monitor', { label: currentLabels().window })),
    primaryMonitor: async () => monitor(await windowCall('primary_monitor', { label: currentLabels().window })),
    monitorFromPoint: async (x, y) =>
      monitor(await windowCall('monitor_from_point', { label: currentLabels().window, x, y })),
    availableMonitors: async () =>
      (await windowCall('available_monitors', { label: currentLabels().window })).map(monitor),
    cursorPosition: async () => positionOf(await windowCall('cursor_position', { label: currentLabels().window }))
  })

  // ---- webview ----

  const webviewCall = plugin('webview')
  // Mocked windows each hold one web view of the same label.
  const allWebviews = async () =>
    mocked.windows
      ? mocked.windows.all.map((label) => ({ label, windowLabel: label }))
      : webviewCall('get_all_webviews')

  class Webview {
    constructor(window, label, options = {}) {
      this.window = window
      this.label = label
      Object.defineProperty(this, '_localListeners', { value: {} })
      if (!options.skip) {
        webviewCall('create_webview', { windowLabel: window.label, options: { ...options, label } })
          .then(() => this.emit('shell://created'))
          .catch((failure) => this.emit('shell://error', failure))
      }
    }
    static getCurrent() {
      const labels = currentLabels()
      return new Webview(new Window(labels.window, { skip: true }), labels.webview, { skip: true })
    }
    static async getAll() {
      return (await allWebviews()).map(
        (w) => new Webview(new Window(w.windowLabel, { skip: true }), w.label, { skip: true })
      )
    }
    static async getByLabel(label) {
      return (await Webview.getAll()).find((w) => w.label === label) ?? null
    }
    _call(command, extra) {
      return webviewCall(command, { label: this.label, ...extra })
    }
    _set(command, value) {
      return this._call(command, { value }).then(() => undefined)
    }
    async position() {
      return positionOf(await this._call('webview_position'))
    }
    async size() {
      return sizeOf(await this._call('webview_size'))
    }
    close() {
      return this._set('webview_close')
    }
    hide() {
      return this._set('webview_hide')
    }
    show() {
      return this._set('webview_show')
    }
    setSize(size) {
      return this._set('set_webview_size', size)
    }
    setPosition(position) {
      return this._set('set_webview_position', position)
    }
    setFocus() {
      return this._set('set_webview_focus')
    }
    setZoom(scaleFactor) {
      return this._set('set_webview_zoom', scaleFactor)
    }
    setAutoResize(autoResize) {
      return this._set('set_webview_auto_resize', autoResize)
    }
    setBackgroundColor(color) {
      return this._set('set_webview_background_color', color ?? null)
    }
    async reparent(window) {
      await this._call('reparent', { window: typeof window === 'string' ? window : window.label })
    }
    clearAllBrowsingData() {
      return this._set('clear_all_browsing_data')
    }
    // Drags are events of the window the web view is in.
    onDragDropEvent(handler) {
      return new Window(this.window.label, { skip: true }).onDragDropEvent(handler)
    }
  }
  Object.assign(Webview.prototype, targetedEvents('Webview'))

  const webview = Object.freeze({
    Webview,
    getCurrentWebview: () => Webview.getCurrent(),
    getAllWebviews: () => Webview.getAll()
  })

  // ---- webviewWindow: a window and the one web view it holds, under one label ----

  class WebviewWindow extends Window {
    constructor(label, options = {}) {
      super(label, { skip: true })
      if (!options.skip) {
        webviewCall('create_webview_window', { options: { ...options, label } })
          .then(() => this.emit('shell://created'))
          .catch((failure) => this.emit('shell://error', failure))
      }
    }
    static getCurrent() {
      return new WebviewWindow(currentLabels().window, { skip: true })
    }
    static async getAll() {
      return (await allWebviews()).map((w) => new WebviewWindow(w.label, { skip: true }))
    }
    static async getByLabel(label) {
      return (await WebviewWindow.getAll()).find((w) => w.label === label) ?? null
    }
  }
  Object.assign(WebviewWindow.prototype, targetedEvents('WebviewWindow'))
  for (const name of Object.getOwnPropertyNames(Webview.prototype)) {
    if (name === 'constructor' || name.startsWith('_') || name in Window.prototype) continue
    Object.defineProperty(
      WebviewWindow.prototype,
      name,
      Object.getOwnPropertyDescriptor(Webview.prototype, name)
    )
  }
  // Its own geometry calls go to the web view commands under the same label.
  WebviewWindow.prototype._webviewCall = Webview.prototype._call
  for (const name of ['position', 'size', 'setZoom', 'setAutoResize', 'reparent', 'clearAllBrowsingData']) {
    const method = Webview.prototype[name]
    WebviewWindow.prototype[name] = function (...args) {
      return method.apply({ label: this.label, _call: Webview.prototype._call, _set: Webview.prototype._set }, args)
    }
  }

  const webviewWindow = Object.freeze({
    WebviewWindow,
    getCurrentWebviewWindow: () => WebviewWindow.getCurrent(),
    getAllWebviewWindows: () => WebviewWindow.getAll()
  })

  // ---- mocks: test doubles for a front end's own tests; the application never calls these ----

  const mocks = Object.freeze({
    // `handler(cmd, payload, options)` answers every invoke of the page API instead of the shell.
    mockIPC(handler) {
      mocked.ipc = handler
    },
    // Makes the page API believe it lives in window `current`, among the windows `others` (each
    // with one web view of its label), without asking the shell.
    mockWindows(current, ...others) {
      mocked.windows = { current, all: [current, ...others] }
    },
    mockConvertFileSrc(osName) {
      mocked.convertFileSrc = (filePath, protocol = 'asset') => {
        const encoded = encodeURIComponent(filePath)
        return osName === 'windows'
          ? `http://${protocol}.localhost/${encoded}`
          : `${protocol}://localhost/${encoded}`
      }
    },
    clearMocks() {
      mocked.ipc = null
      mocked.windows = null
      mocked.convertFileSrc = null
    }
  })

  // The root stays extensible so that the opener's module can add itself after this script.
  Object.defineProperty(window, '__SHELL__', {
    value: {
      app,
      core,
      dpi,
      event,
      image,
      menu,
      mocks,
      path,
      tray,
      webview,
      webviewWindow,
      window: windowModule
    },
    enumerable: true
  })
})()
