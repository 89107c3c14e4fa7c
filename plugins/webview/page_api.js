  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the webview and webviewWindow modules, built on the window part before it. A WebviewWindow
  // is a Window that the webview plugin creates and that borrows Webview's methods, so its
  // module is this plugin's.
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

