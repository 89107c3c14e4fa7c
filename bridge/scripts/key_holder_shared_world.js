'use strict'
// The key holder (key_holder.js) for engines without a script world apart from the page's
// (WebView2): it runs when the document is created, before any other script, in the world the
// page's code will share. The page may later replace any built-in, prototype member or global, so:
// - every built-in used here is taken now, once, and called through bound functions, which
//   look nothing up when called;
// - the page's calls arrive as strings or as genuine byte arrays, never as objects whose
//   members would have to be read (a getter or a proxy would run page code);
// - every object handed to the engine has no prototype, so no inherited getter, setter,
//   `toJSON` or iterator of the page's is consulted while it carries the key;
// - strict mode throughout, so a page function called by the engine cannot climb `.caller`
//   to here; the key lives in this closure alone and no function that can reach it escapes.
;(function () {
  // Only the top document holds the key, as with a script world of its own.
  if (window.top !== window) return
  const webview = window.chrome && window.chrome.webview
  if (!webview) return

  // Marks what this script posts for the native side alone: the page's code shares the message
  // channel, and its texts, which lack the seal, name no document and announce no tickets.
  const messageSeal = __TEMPLATE_message_seal__

  const bind = Function.prototype.bind
  const callMethod = Function.prototype.call
  // uncurry(f)(self, ...args) is f.call(self, ...args), fixed now.
  const uncurry = (method) => bind.call(callMethod, method)
  const getter = (prototype, name) => uncurry(Object.getOwnPropertyDescriptor(prototype, name).get)

  const defineProperty = Object.defineProperty
  const ownKeys = Object.keys
  const setPrototypeOf = Object.setPrototypeOf
  const isArray = Array.isArray
  const isInteger = Number.isInteger
  const parseJson = JSON.parse
  const stringifyJson = JSON.stringify
  const encodeComponent = encodeURIComponent
  const stringSlice = uncurry(String.prototype.slice)
  const stringIndexOf = uncurry(String.prototype.indexOf)
  const stringLastIndexOf = uncurry(String.prototype.lastIndexOf)
  const toLowerCase = uncurry(String.prototype.toLowerCase)
  const ByteArray = Uint8Array
  const typedArray = Object.getPrototypeOf(Uint8Array.prototype)
  const typedArrayName = getter(typedArray, Symbol.toStringTag)
  const viewBuffer = getter(typedArray, 'buffer')
  const viewOffset = getter(typedArray, 'byteOffset')
  const viewLength = getter(typedArray, 'byteLength')
  const bytesIndexOf = uncurry(typedArray.indexOf)
  const copyBytes = uncurry(typedArray.set)
  const decodeText = bind.call(TextDecoder.prototype.decode, new TextDecoder())
  const decodeAscii = decodeText
  const randomFill = bind.call(crypto.getRandomValues, crypto)
  const promiseThen = uncurry(Promise.prototype.then)
  const fetchNative = bind.call(fetch, window)
  const responseHeaders = getter(Response.prototype, 'headers')
  const responseText = uncurry(Response.prototype.text)
  const responseBytes = uncurry(Response.prototype.arrayBuffer)
  const headerValue = uncurry(Headers.prototype.get)
  const eventDetail = getter(CustomEvent.prototype, 'detail')
  const NativeCustomEvent = CustomEvent
  const listen = bind.call(EventTarget.prototype.addEventListener, window)
  const dispatch = bind.call(EventTarget.prototype.dispatchEvent, window)
  const postToNative = bind.call(webview.postMessage, webview)
  // Whether a service worker controls this document: it would see every request made here,
  // headers and all. Without a secure context there are no service workers.
  const workers =
    typeof ServiceWorkerContainer === 'function' && typeof navigator.serviceWorker === 'object'
      ? navigator.serviceWorker
      : null
  const workerController =
    workers === null ? null : getter(ServiceWorkerContainer.prototype, 'controller')
  function workerControls() {
    if (workerController === null) return false
    try {
      return workerController(workers) !== null
    } catch {
      return true
    }
  }
  // While a service worker controls the document a call fails unsent, and the page sends it
  // again over the message channel, which no worker sees.
  const endpointRefusal = () =>
    workerControls() ? 'a service worker controls this document' : null

  // Everything goes out as one string (see bridge/world_messages.hpp): a message as "M" + this
  // document's token + a line break + the message, with no address, which the engine reports
  // itself; a batch of body tickets as "T" + seal + each ticket and a comma. Strings are joined
  // with `+`, which calls nothing the page could have replaced.
  function postText(text) {
    postToNative(__TEMPLATE_message_tag__ + documentToken + '\n' + text)
  }
  function announceBodyTickets(fresh) {
    let text = __TEMPLATE_body_tickets_tag__ + messageSeal
    for (let i = 0; i < fresh.length; i++) text += fresh[i] + ','
    postToNative(text)
  }

  function reply(detail) {
    dispatch(new NativeCustomEvent(__TEMPLATE_bridge_reply_event__, { __proto__: null, detail }))
  }
  // A failure is described without being read: the page can settle the engine's promises with
  // a value of its own (by giving every object a `then`), and reading that could run its code.
  function replyFailure(id, failure) {
    const text = typeof failure === 'string' ? failure : 'the request to the bridge endpoint failed'
    reply({ __proto__: null, id, failure: text })
  }
  function replyWithBytes(id, target, body) {
    reply({ __proto__: null, id, target, kind: 'bytes', body })
  }
  // The page's world reads nothing across worlds here: every reply stays one string.
  const separateBodyLength = Infinity

  __TEMPLATE_key_holder_core__

  // This document's name, which no page code can read: the native side takes messages only
  // from the document it currently shows, named under the seal when it starts. A document shown
  // again from the back-forward cache names itself again; only the engine's own pageshow counts,
  // so that a document being left cannot take the name back from the one that follows it.
  const documentToken = randomTokens(1)[0]
  const announceDocument = () =>
    postToNative(__TEMPLATE_document_named_tag__ + messageSeal + documentToken)
  announceDocument()
  const persisted =
    typeof PageTransitionEvent === 'function'
      ? getter(PageTransitionEvent.prototype, 'persisted')
      : () => false
  listen(
    'pageshow',
    (event) => {
      try {
        if (event.isTrusted === true && persisted(event)) announceDocument()
      } catch {}
    },
    true
  )

  // Waits for an engine promise. `then` would ask the promise for its constructor's species,
  // which the page can replace; a promise whose own constructor is undefined gets the engine's.
  // The handlers never throw, so no rejection is left for the page to observe.
  function whenSettled(promise, onValue, onFailure) {
    defineProperty(promise, 'constructor', { __proto__: null, value: undefined })
    promiseThen(promise, onValue, onFailure)
  }

  function readReply(id, callback, error, response) {
    let target
    let kind
    try {
      const headers = responseHeaders(response)
      target = headerValue(headers, __TEMPLATE_response_header__) === 'ok' ? callback : error
      kind = replyKind(headerValue(headers, 'Content-Type'))
    } catch (failure) {
      replyFailure(id, failure)
      return
    }
    const fail = (failure) => replyFailure(id, failure)
    try {
      whenSettled(
        kind === null ? responseBytes(response) : responseText(response),
        (body) => answer(id, target, kind, body),
        fail
      )
    } catch (failure) {
      fail(failure)
    }
  }

  function sendRequest(id, callback, error, url, body, headers) {
    try {
      whenSettled(
        fetchNative(url, { __proto__: null, method: 'POST', body, headers }),
        (response) => readReply(id, callback, error, response),
        (failure) => replyFailure(id, failure)
      )
    } catch (failure) {
      replyFailure(id, failure)
    }
  }

  // A call with a byte body: one byte array, the UTF-8 of "E" + fields + a line break, then the
  // body. The body is copied, so the page cannot change it once the call is made.
  const endpointCallByte = __TEMPLATE_endpoint_call_tag__.charCodeAt(0)
  function receiveBytes(call) {
    let head
    let body
    try {
      const buffer = viewBuffer(call)
      const offset = viewOffset(call)
      const length = viewLength(call)
      const cut = bytesIndexOf(call, 10)
      if (cut < 1 || call[0] !== endpointCallByte) return
      head = decodeText(new ByteArray(buffer, offset + 1, cut - 1))
      body = new ByteArray(length - cut - 1)
      copyBytes(body, new ByteArray(buffer, offset + cut + 1, length - cut - 1))
    } catch {
      return
    }
    sendFields(head, body)
  }

  listen(
    __TEMPLATE_bridge_call_event__,
    (event) => {
      let call
      try {
        call = eventDetail(event)
      } catch {
        return
      }
      if (typeof call === 'string') receiveText(call)
      else if (typeof call === 'object' && call !== null && typedArrayName(call) === 'Uint8Array')
        receiveBytes(call)
    },
    true
  )

  // `window.ipc.postMessage`: the page's own messages, sent as they are.
  listen(
    __TEMPLATE_ipc_post_event__,
    (event) => {
      let message
      try {
        message = eventDetail(event)
      } catch {
        return
      }
      if (typeof message === 'string') postText(message)
    },
    true
  )
})()
