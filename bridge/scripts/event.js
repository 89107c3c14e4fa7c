'use strict'
// Event support: forgetting a listener removes its callback at once, so that an emission still
// in flight finds nothing to call; the registry entry itself stays.
;(function () {
  Object.defineProperty(window, __TEMPLATE_event_plugin_internals_global__, {
    value: Object.freeze({
      unregisterListener(event, eventId) {
        const listeners = window[__TEMPLATE_listeners_object_global__]
        const byEvent = listeners && listeners[event]
        const entry = byEvent && byEvent[eventId]
        if (entry) window[__TEMPLATE_internals_global__].unregisterCallback(entry.handlerId)
      }
    })
  })
})()
