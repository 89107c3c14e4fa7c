  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the event module.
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

