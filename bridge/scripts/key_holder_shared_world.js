'use strict'
// The key holder for engines without a script world apart from the page's (WebView2): it runs
// when the document is created, before any other script, in the world the page's code will
// share. The page may later replace any built-in, prototype member or global, so:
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

  const invokeKey = __TEMPLATE_invoke_key__
  // Marks what this script posts for the native side alone: the page's code shares the message
  // channel, and its messages, which lack the seal, are taken for no announcement of tickets.
  const messageSeal = __TEMPLATE_message_seal__
  const osName = __TEMPLATE_os_name__
  const httpScheme = __TEMPLATE_use_https_scheme__ ? 'https' : 'http'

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


  // 32 hex digits, from 16 random bytes.
  const hexDigits = '0123456789abcdef'
  function randomHex() {
    const bytes = randomFill(new ByteArray(16))
    let text = ''
    for (let j = 0; j < 16; j++) text += hexDigits[bytes[j] >> 4] + hexDigits[bytes[j] & 15]
    return text
  }

  // This document's name, which no page code can read: the native side takes messages only
  // from the document it currently shows, named under the seal when it starts. A document shown
  // again from the back-forward cache names itself again; only the engine's own pageshow counts,
  // so that a document being left cannot take the name back from the one that follows it.
  const documentToken = randomHex()
  const announceDocument = () =>
    postToNative({
      __proto__: null,
      [__TEMPLATE_seal_member__]: messageSeal,
      [__TEMPLATE_document_token_member__]: documentToken
    })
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

  // A message goes out as { message, document }, a batch of body tickets as
  // { seal, bodyTickets }.
  function postText(text) {
    postToNative({
      __proto__: null,
      [__TEMPLATE_message_member__]: text,
      [__TEMPLATE_document_token_member__]: documentToken
    })
  }

  const bridgeHeaders = {
    __proto__: null,
    'content-type': true,
    [__TEMPLATE_callback_header__]: true,
    [__TEMPLATE_error_header__]: true,
    [__TEMPLATE_invoke_key_header__]: true,
    [__TEMPLATE_body_ticket_header__]: true
  }
  const contentTypes = {
    __proto__: null,
    'application/json': true,
    'application/octet-stream': true
  }

  // The native side reads a body only with a ticket announced from here, under the seal.
  // Announced ahead in batches; the channel to the native side is ordered, so a batch arrives
  // before any request that uses it.
  const tickets = { __proto__: null }
  let firstTicket = 0
  let endTicket = 0
  function takeBodyTicket() {
    if (endTicket - firstTicket <= 16) {
      const fresh = setPrototypeOf([], null)
      for (let i = 0; i < 64; i++) {
        const ticket = randomHex()
        fresh[i] = ticket
        tickets[endTicket++] = ticket
      }
      postToNative({
        __proto__: null,
        [__TEMPLATE_seal_member__]: messageSeal,
        [__TEMPLATE_body_tickets_member__]: fresh
      })
    }
    const ticket = tickets[firstTicket]
    delete tickets[firstTicket++]
    return ticket
  }

  // Built here from the command alone: the key never goes anywhere but the bridge endpoint.
  function endpointUrl(command) {
    const path = encodeComponent(command)
    const scheme = __TEMPLATE_endpoint_scheme__
    return osName === 'windows'
      ? `${httpScheme}://${scheme}.localhost/${path}`
      : `${scheme}://localhost/${path}`
  }

  function isIdentifier(value) {
    return isInteger(value) && value >= 0 && value <= 0xffffffff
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

  // Waits for an engine promise. `then` would ask the promise for its constructor's species,
  // which the page can replace; a promise whose own constructor is undefined gets the engine's.
  // The handlers never throw, so no rejection is left for the page to observe.
  function whenSettled(promise, onValue, onFailure) {
    defineProperty(promise, 'constructor', { __proto__: null, value: undefined })
    promiseThen(promise, onValue, onFailure)
  }

  // A text body goes back inside a string: "R" + its kind ("j" for JSON, "t" for text) + id +
  // "," + target + a line break + the body.
  function readReply(id, callback, error, response) {
    let target
    let contentType
    try {
      const headers = responseHeaders(response)
      target = headerValue(headers, __TEMPLATE_response_header__) === 'ok' ? callback : error
      const type = headerValue(headers, 'Content-Type')
      contentType = type === null ? '' : type
      const comma = stringIndexOf(contentType, ',')
      if (comma >= 0) contentType = stringSlice(contentType, 0, comma)
    } catch (failure) {
      replyFailure(id, failure)
      return
    }
    const fail = (failure) => replyFailure(id, failure)
    const kind =
      contentType === 'application/json' ? 'json' : contentType === 'text/plain' ? 'text' : 'bytes'
    try {
      if (kind === 'bytes') {
        whenSettled(
          responseBytes(response),
          (body) => reply({ __proto__: null, id, target, kind, body }),
          fail
        )
        return
      }
      const head =
        __TEMPLATE_reply_tag__ +
        (kind === 'json' ? __TEMPLATE_json_kind__ : __TEMPLATE_text_kind__) +
        id +
        ',' +
        target +
        '\n'
      whenSettled(responseText(response), (body) => reply(head + body), fail)
    } catch (failure) {
      fail(failure)
    }
  }

  // `extra` is the page's own headers as [name, value] pairs, parsed here; the bridge's names
  // among them are dropped. While a service worker controls the document the call fails
  // unsent, and the page sends it again over the message channel, which no worker sees.
  function sendOverEndpoint(id, cmd, callback, error, contentType, body, extra) {
    if (typeof id !== 'number' || typeof cmd !== 'string') return
    if (!isIdentifier(callback) || !isIdentifier(error)) return
    if (typeof contentType !== 'string' || contentTypes[contentType] !== true) return
    if (!isArray(extra)) return
    if (workerControls()) {
      replyFailure(id, 'a service worker controls this document')
      return
    }
    const headers = { __proto__: null }
    for (let i = 0; i < extra.length; i++) {
      const pair = extra[i]
      if (!isArray(pair) || pair.length !== 2) continue
      const name = pair[0]
      const value = pair[1]
      if (typeof name !== 'string' || typeof value !== 'string') continue
      const lowered = toLowerCase(name)
      if (bridgeHeaders[lowered] === true) continue
      headers[lowered] = lowered in headers ? headers[lowered] + ', ' + value : value
    }
    headers['content-type'] = contentType
    headers[__TEMPLATE_callback_header__] = '' + callback
    headers[__TEMPLATE_error_header__] = '' + error
    headers[__TEMPLATE_invoke_key_header__] = invokeKey
    headers[__TEMPLATE_body_ticket_header__] = takeBodyTicket()
    try {
      whenSettled(
        fetchNative(endpointUrl(cmd), { __proto__: null, method: 'POST', body, headers }),
        (response) => readReply(id, callback, error, response),
        (failure) => replyFailure(id, failure)
      )
    } catch (failure) {
      replyFailure(id, failure)
    }
  }

  // The page's message text with the key added as its last member; text that is no JSON object
  // goes out as it is, without the key, and the native side refuses it. Once the text has
  // parsed as an object, its last character other than white space is its closing brace. A key
  // member of the page's own comes earlier and loses to this one, as a repeated member does.
  // A `payload` text goes in unparsed, as in the key holder of a world of its own (see there).
  function sendOverMessageChannel(text, payload) {
    let message
    try {
      message = parseJson(text)
    } catch {
      message = null
    }
    if (message === null || typeof message !== 'object' || isArray(message)) {
      postText(text)
      return
    }
    const separator = ownKeys(message).length > 0 ? ',' : ''
    const payloadMember = payload === undefined ? '' : '"payload":' + payload + ','
    postText(
      stringSlice(text, 0, stringLastIndexOf(text, '}')) +
        separator +
        payloadMember +
        keyMemberName +
        stringifyJson(invokeKey) +
        '}'
    )
  }

  const keyMemberName = stringifyJson(__TEMPLATE_invoke_key_member__) + ':'

  // "E" + [id, cmd, callback, error, contentType, headers] as JSON, the fields of a call.
  function sendFields(head, body) {
    let fields
    try {
      fields = parseJson(head)
    } catch {
      return
    }
    if (!isArray(fields) || fields.length !== 6) return
    sendOverEndpoint(fields[0], fields[1], fields[2], fields[3], fields[4], body, fields[5])
  }

  // A call with a text body: "E" + fields + a line break + the body; a message for the
  // channel: "C" + its text, or "P" + its text without the payload + a line break + the payload.
  function receiveText(text) {
    if (text[0] === __TEMPLATE_channel_call_tag__) {
      sendOverMessageChannel(stringSlice(text, 1))
      return
    }
    const cut = stringIndexOf(text, '\n')
    if (text[0] === __TEMPLATE_channel_payload_tag__ && cut >= 0) {
      sendOverMessageChannel(stringSlice(text, 1, cut), stringSlice(text, cut + 1))
      return
    }
    if (text[0] !== __TEMPLATE_endpoint_call_tag__ || cut < 0) return
    sendFields(stringSlice(text, 1, cut), stringSlice(text, cut + 1))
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
