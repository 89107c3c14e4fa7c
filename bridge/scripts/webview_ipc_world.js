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
  const join = Array.prototype.join
  // Every message settles; those the native side does not answer settle without a value.
  const ignore = () => {}
  const documentToken = Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) =>
    (byte + 256).toString(16).slice(1)
  ).join('')
  handler.postMessage(__TEMPLATE_document_named_tag__ + documentToken).then(ignore, ignore)
  // A document shown again from the back-forward cache follows a commit of its own, after which
  // the native side waits for the document to name itself again.
  window.addEventListener('pageshow', (event) => {
    if (event.persisted)
      handler.postMessage(__TEMPLATE_document_named_tag__ + documentToken).then(ignore, ignore)
  })

  // A message's reply comes back the way the message went, to this document alone, as text
  // for the page's world (see post_message.js), which it is handed over to as it is.
  const handOverReply = (text) => {
    if (typeof text === 'string')
      window.dispatchEvent(new CustomEvent(__TEMPLATE_bridge_reply_event__, { detail: text }))
  }
  function postToNative(message) {
    const url = self.origin === 'null' ? '' : document.URL
    handler
      .postMessage(__TEMPLATE_message_tag__ + documentToken + url + '\n' + message)
      .then(handOverReply, ignore)
  }
  Object.defineProperty(globalThis, __TEMPLATE_post_to_native_global__, { value: postToNative })
  Object.defineProperty(globalThis, __TEMPLATE_announce_body_tickets_global__, {
    // The key holder's lists have no prototype.
    value: (tickets) =>
      handler
        .postMessage(__TEMPLATE_body_tickets_tag__ + join.call(tickets, ',') + ',')
        .then(ignore, ignore)
  })

  window.addEventListener(
    __TEMPLATE_ipc_post_event__,
    (event) => {
      if (typeof event.detail === 'string') postToNative(event.detail)
    },
    true
  )
})()
