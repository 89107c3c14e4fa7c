'use strict'
// The web view layer's script in the bridge's own script world, top document only: the one
// place that can post to the native message handler. Each message goes with the address of
// the document that posted it, which the native side uses to classify the caller; a document
// without an origin of its own (a sandboxed one) sends no address and is refused there.
// Everything goes as one string, which the native side receives for a fraction of what an
// object costs it: "M" + this document's token + the address + a line break (an address never
// holds one) + the message, or "T" + the body tickets, each ending in a comma (a ticket is hex
// digits). The token, 32 hex digits chosen here where no page code runs, is announced first as
// "D" + the token: the native side takes messages only from the document it currently shows.
;(function () {
  const handler = window.webkit.messageHandlers[__TEMPLATE_message_handler_name__]
  // Every message settles; those the native side does not answer settle without a value.
  const ignore = () => {}
  const documentToken = Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) =>
    (byte + 256).toString(16).slice(1)
  ).join('')
  handler.postMessage('D' + documentToken).then(ignore, ignore)
  // A document shown again from the back-forward cache follows a commit of its own, after which
  // the native side waits for the document to name itself again.
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) handler.postMessage('D' + documentToken).then(ignore, ignore)
  })

  // A message's reply comes back the way the message went, to this document alone, as text
  // for the page's world (see post_message.js), which it is handed over to as it is.
  const handOverReply = (text) => {
    if (typeof text === 'string')
      window.dispatchEvent(new CustomEvent('__SHELL_BRIDGE_REPLY__', { detail: text }))
  }
  function postToNative(message) {
    const url = self.origin === 'null' ? '' : document.URL
    handler.postMessage('M' + documentToken + url + '\n' + message).then(handOverReply, ignore)
  }
  Object.defineProperty(globalThis, '__SHELL_POST_TO_NATIVE__', { value: postToNative })
  Object.defineProperty(globalThis, '__SHELL_ANNOUNCE_BODY_TICKETS__', {
    value: (tickets) => handler.postMessage('T' + tickets.join(',') + ',').then(ignore, ignore)
  })

  window.addEventListener(
    '__SHELL_IPC_POST__',
    (event) => {
      if (typeof event.detail === 'string') postToNative(event.detail)
    },
    true
  )
})()
