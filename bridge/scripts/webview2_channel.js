'use strict'
// The web view layer's sender on WebView2, which has no script world apart from the page's: it
// takes the message channel `window.chrome.webview` when the document is created, before any
// script of the page runs. A message goes out as { message } and a batch of body tickets as
// { bodyTickets }; the native side takes the sending document's address from the engine.
;(function () {
  const webview = window.chrome && window.chrome.webview
  if (!webview) return
  const post = Function.prototype.call.bind(webview.postMessage, webview)

  function postToNative(message) {
    post({ message: `${message}` })
  }
  Object.defineProperty(globalThis, '__SHELL_POST_TO_NATIVE__', { value: postToNative })
  Object.defineProperty(globalThis, '__SHELL_ANNOUNCE_BODY_TICKETS__', {
    value: (tickets) => post({ bodyTickets: tickets })
  })

  window.addEventListener(
    '__SHELL_IPC_POST__',
    (event) => {
      if (typeof event.detail === 'string') postToNative(event.detail)
    },
    true
  )
})()
