'use strict'
// The web view layer's own document-start script: the message channel `window.ipc`. The
// channel itself is reachable only from the bridge's script world; a message posted here is
// handed over to that world as a DOM event and sent on as it is.
;(function () {
  const apply = Reflect.apply
  const dispatch = EventTarget.prototype.dispatchEvent
  const CustomEventConstructor = window.CustomEvent

  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage(message) {
        apply(dispatch, window, [
          new CustomEventConstructor(__TEMPLATE_ipc_post_event__, { detail: `${message}` })
        ])
      }
    })
  })
})()
