  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the window module; the webview part after it builds on Window, targetedEvents, sizeOf and
  // positionOf.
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

