  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the core and dpi modules, and the shapes every module shares.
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

