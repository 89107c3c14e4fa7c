'use strict'
// Event support: forgetting a listener removes its callback at once, so that an emission still
// in flight finds nothing to call; the registry entry itself stays.
;(function () {
  Object.defineProperty(window, '__SHELL_EVENT_PLUGIN_INTERNALS__', {
    value: Object.freeze({
      unregisterListener(event, eventId) {
        const listeners = window.__internal_unstable_listeners_object_id__
        const byEvent = listeners && listeners[event]
        const entry = byEvent && byEvent[eventId]
        if (entry) window.__SHELL_INTERNALS__.unregisterCallback(entry.handlerId)
      }
    })
  })
})()
