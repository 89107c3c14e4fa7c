// The web view layer's own document-start script: the message channel `window.ipc`.
;(function () {
  const handlerName = __TEMPLATE_message_handler_name__

  function messageHandler() {
    const handlers = window.webkit && window.webkit.messageHandlers
    const handler = handlers && handlers[handlerName]
    return handler ? { handler, post: handler.postMessage } : null
  }
  const apply = Reflect.apply
  // Captured before the page can replace it.
  const captured = messageHandler()

  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage(message) {
        const target = captured || messageHandler()
        if (!target) throw new Error('the message channel of the web view is not available')
        apply(target.post, target.handler, [message])
      }
    })
  })
})()
