'use strict'
// Sends one call to the native side: over the bridge endpoint while it works, and through the
// web view's message channel once the endpoint has failed in this document.
//
// The invoke key is not in this script. It lives in the bridge's own script world, where the
// page's code never runs; this script encodes each call and hands it over as a DOM event, whose
// detail the engine copies into that world. The page can replace anything used here and only
// ever harms its own calls.
;(function () {
  const internals = window[__TEMPLATE_internals_global__]
  const apply = Reflect.apply
  const fetch = window.fetch
  const stringify = JSON.stringify
  const parse = JSON.parse
  const HeadersConstructor = window.Headers
  const CustomEventConstructor = window.CustomEvent
  const dispatch = EventTarget.prototype.dispatchEvent
  const listen = EventTarget.prototype.addEventListener
  const isView = ArrayBuffer.isView
  const isArray = Array.isArray
  const arrayBufferLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get
  const toStringTag = Object.prototype.toString
  const headersForEach = HeadersConstructor.prototype.forEach
  // Whether the key holder runs in this same world (no script world of its own).
  const sharedWorld = __TEMPLATE_shared_script_world__
  const encodeUtf8 =
    sharedWorld && Function.prototype.bind.call(TextEncoder.prototype.encode, new TextEncoder())
  const ByteArray = Uint8Array
  const channelFetchCommand = __TEMPLATE_channel_fetch_command__
  const channelIdHeader = __TEMPLATE_channel_id_header__

  // This document's own token, sent with each call over the message channel: the native side
  // writes it into the reply's script, which then runs in no other document (the web view may
  // show another one by the time the reply comes).
  const documentToken = Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) =>
    (byte + 256).toString(16).slice(1)
  ).join('')
  Object.defineProperty(internals, __TEMPLATE_document_member__, { value: documentToken })

  // Set once the document is being left: the engine then fails the calls still on their way
  // over the endpoint, and they end here instead of being sent again by a document that is
  // going (the replies would come to the next one).
  // (`isTrusted` is each event's own member, which no page can forge.)
  let leaving = false

  let endpointFailed = false
  // Calls sent over the endpoint and not answered yet, kept for the switch to the channel.
  const pending = new Map()
  let nextCall = 1

  // Decided by the engine's brand check, not by prototypes. The other world checks again on
  // its own copy; this only decides how the page's value is encoded.
  function isArrayBuffer(value) {
    if (typeof value !== 'object' || value === null) return false
    if (apply(toStringTag, value, []) !== '[object ArrayBuffer]') return false
    try {
      apply(arrayBufferLength, value, [])
      return true
    } catch {
      return false
    }
  }

  function replacer(_key, value) {
    if (typeof value !== 'object' || value === null) return value
    if (value instanceof Map) return Object.fromEntries(value.entries())
    if (isView(value) && value instanceof Uint8Array) return Array.from(value)
    if (isArrayBuffer(value)) return Array.from(new Uint8Array(value))
    if (
      value !== null &&
      typeof value === 'object' &&
      typeof value[__TEMPLATE_to_ipc_key_member__] === 'function'
    ) {
      return value[__TEMPLATE_to_ipc_key_member__]()
    }
    return value
  }

  // Whether the replacer could make JSON.stringify write anything else. The engine calls a
  // replacer for every value, which costs more than the writing itself, so plain data is
  // written without one. Objects with toJSON, deep or cyclic values and everything that is
  // not plain data go through the replacer, as before.
  //
  // Members are visited with for...in, which makes no array of names per object and so walks a
  // large payload faster. It also visits inherited enumerable members, which stringify leaves
  // out: that can only send more payloads through the replacer, never fewer.
  const objectPrototype = Object.prototype
  const prototypeOf = Object.getPrototypeOf
  const plainDepth = 64
  const isObject = (value) => typeof value === 'object' && value !== null
  function needsReplacer(object, depth) {
    if (depth > plainDepth) return true
    if (
      typeof object.toJSON === 'function' ||
      typeof object[__TEMPLATE_to_ipc_key_member__] === 'function'
    ) {
      return true
    }
    if (isArray(object)) {
      for (let i = 0; i < object.length; i++) {
        const value = object[i]
        if (isObject(value) && needsReplacer(value, depth + 1)) return true
      }
      return false
    }
    if (
      prototypeOf(object) !== objectPrototype &&
      (object instanceof Map || isView(object) || isArrayBuffer(object))
    ) {
      return true
    }
    for (const name in object) {
      const value = object[name]
      if (isObject(value) && needsReplacer(value, depth + 1)) return true
    }
    return false
  }

  function toJson(value) {
    return isObject(value) && needsReplacer(value, 0)
      ? stringify(value, replacer)
      : stringify(value)
  }

  function encodeArguments(payload) {
    if (isArrayBuffer(payload) || isView(payload)) {
      return { contentType: 'application/octet-stream', data: payload }
    }
    // A plain array goes out in its text form, as fetch would send it.
    if (isArray(payload)) return { contentType: 'application/octet-stream', data: `${payload}` }
    return { contentType: 'application/json', data: toJson(payload) }
  }

  // The page's own headers as name and value pairs; the other world drops the bridge's names.
  function pageHeaders(options) {
    const pairs = []
    if (options && options.headers) {
      apply(headersForEach, new HeadersConstructor(options.headers), [
        (value, name) => {
          pairs.push([name, value])
        }
      ])
    }
    return pairs
  }

  function handOver(detail, type = __TEMPLATE_bridge_call_event__) {
    apply(dispatch, window, [new CustomEventConstructor(type, { detail })])
  }

  // A long text body crosses in an event of its own, right after the call's other fields:
  // joined to them it would be one string made of two, which the engine copies into one piece
  // when the other world reads it. A key holder in this same world reads nothing across worlds,
  // so there the call stays one string.
  const separateBodyLength = sharedWorld ? Infinity : 64 * 1024
  // `kind` is "E" or "P"; in lower case it tells the other world that the body follows.
  function handOverText(kind, head, body) {
    if (body.length < separateBodyLength) {
      handOver(kind + head + '\n' + body)
      return
    }
    const headTag =
      kind === __TEMPLATE_endpoint_call_tag__
        ? __TEMPLATE_endpoint_head_tag__
        : __TEMPLATE_channel_head_tag__
    handOver(headTag + head)
    handOver(body, __TEMPLATE_bridge_body_event__)
  }

  // The engine copies an object detail into the other world member by member, which costs
  // more than the rest of a small call; a string crosses as it is. So a call with a text body
  // crosses as "E" + its other fields as a JSON array + a line break + the body (or "e" + the
  // fields, and the body in its own event), and a message for the channel as "C" + its text.
  // Calls with byte bodies cross as objects.
  //
  // A key holder in this same world takes no object from here (reading it could run the
  // page's code), so there a call with a byte body crosses as one byte array: the UTF-8 of "E"
  // + the fields + a line break, then the body.
  function handOverCall(call) {
    const fields = [call.id, call.cmd, call.callback, call.error, call.contentType, call.headers]
    if (typeof call.body === 'string') {
      handOverText(__TEMPLATE_endpoint_call_tag__, stringify(fields), call.body)
    } else if (sharedWorld) {
      const head = encodeUtf8(__TEMPLATE_endpoint_call_tag__ + stringify(fields) + '\n')
      const body = isArrayBuffer(call.body)
        ? new ByteArray(call.body)
        : new ByteArray(call.body.buffer, call.body.byteOffset, call.body.byteLength)
      const joined = new ByteArray(head.length + body.length)
      joined.set(head)
      joined.set(body, head.length)
      handOver(joined)
    } else {
      handOver(call)
    }
  }

  // A reply with a text body comes back as "R" + its kind ("j" for JSON, "t" for text) + id +
  // "," + target + a line break + the body, or as "r" + the same head with the body in an
  // event of its own; other replies come as objects.
  function settleTextReply(head, body) {
    const comma = head.indexOf(',')
    const kind =
      head[1] === __TEMPLATE_json_kind__ ? 'json' : head[1] === __TEMPLATE_text_kind__ ? 'text' : null
    if (comma < 0 || kind === null) return
    settle(+head.slice(2, comma), +head.slice(comma + 1), kind, body)
  }

  function receiveTextReply(text) {
    const cut = text.indexOf('\n')
    if (text[0] !== __TEMPLATE_reply_tag__ || cut < 0) return
    settleTextReply(text.slice(0, cut), text.slice(cut + 1))
  }

  function fallBack(message, failure) {
    if (leaving) return
    console.warn(
      'IPC custom protocol failed, Shell will now use the postMessage interface instead',
      failure
    )
    endpointFailed = true
    postMessage(message)
  }

  // The other world is not bound by the page's content security policy, so whether the page
  // may reach the endpoint is asked once from here, with a request that carries nothing.
  let endpointState = 'unknown'
  const waitingForEndpoint = []
  function whenEndpointAllowed(send, fail) {
    if (endpointState === 'allowed') {
      send()
      return
    }
    waitingForEndpoint.push([send, fail])
    if (endpointState === 'checking') return
    endpointState = 'checking'
    const settle = (allowed, failure) => {
      endpointState = allowed ? 'allowed' : 'unknown'
      for (const [onAllowed, onRefused] of waitingForEndpoint.splice(0)) {
        if (allowed) onAllowed()
        else onRefused(failure)
      }
    }
    fetch(internals.convertFileSrc('', __TEMPLATE_endpoint_scheme__), { method: 'GET' }).then(
      () => settle(true),
      (failure) => settle(false, failure)
    )
  }

  function sendCall(call, message) {
    pending.set(call.id, message)
    handOverCall(call)
  }

  function sendOverEndpoint(message) {
    const { cmd, callback, error, payload, options } = message
    let call
    try {
      const { contentType, data } = encodeArguments(payload)
      // A header that is not valid HTTP fails the call as the engine would fail the fetch.
      const headers = pageHeaders(options)
      call = {
        transport: 'endpoint',
        id: nextCall++,
        cmd,
        callback,
        error,
        contentType,
        body: data,
        headers
      }
    } catch (failure) {
      fallBack(message, failure)
      return
    }
    // Once the endpoint is known to be allowed, a call makes no closures for the check.
    if (endpointState === 'allowed') {
      sendCall(call, message)
      return
    }
    whenEndpointAllowed(
      () => sendCall(call, message),
      (failure) => fallBack(message, failure)
    )
  }

  // The message of a pending call, which is no longer pending once its reply is taken.
  function takePending(id) {
    const message = pending.get(id)
    pending.delete(id)
    return message
  }

  // Replies of the endpoint, read in the other world.
  function settle(id, target, kind, body) {
    const message = takePending(id)
    if (message === undefined) return
    let data = body
    if (kind === 'json') {
      try {
        data = parse(data)
      } catch (failure) {
        fallBack(message, failure)
        return
      }
    }
    internals.runCallback(target, data)
  }

  function receiveReply(reply) {
    if (reply === null || typeof reply !== 'object') return
    if (reply.failure === undefined) {
      settle(reply.id, reply.target, reply.kind, reply.body)
      return
    }
    const message = takePending(reply.id)
    if (message !== undefined) fallBack(message, reply.failure)
  }

  // A body queued for the channel-data fetch, asked for as an ordinary call.
  function fetchQueued(target, dataId) {
    internals
      .invoke(channelFetchCommand, null, { headers: { [channelIdHeader]: dataId } })
      .then((response) => internals.runCallback(target, response))
      .catch((error) => console.error(error))
  }

  // The reply to a call posted over the message channel, brought back by the engine's reply
  // channel (see post_message_reply_text on the native side): "M" + its kind + the callback +
  // "," + the calling document's token + a line break + its text. It runs only in the document
  // whose token it names, so a message the page forged with another token is answered nowhere.
  function receivePostedReply(text) {
    const comma = text.indexOf(',')
    const cut = text.indexOf('\n')
    if (comma < 0 || cut < comma || text.slice(comma + 1, cut) !== documentToken) return
    const target = +text.slice(2, comma)
    const body = text.slice(cut + 1)
    const kind = text[1]
    if (kind === __TEMPLATE_posted_json_kind__) internals.runCallback(target, body === '' ? undefined : parse(body))
    else if (kind === __TEMPLATE_posted_bytes_kind__) internals.runCallback(target, new ByteArray(parse(body)).buffer)
    else if (kind === __TEMPLATE_posted_queued_kind__) fetchQueued(target, body)
  }

  let replyAwaitingBody = null
  apply(listen, window, [
    __TEMPLATE_bridge_reply_event__,
    (event) => {
      const reply = event.detail
      replyAwaitingBody = null
      if (typeof reply !== 'string') receiveReply(reply)
      else if (reply[0] === __TEMPLATE_reply_head_tag__) replyAwaitingBody = reply
      else if (reply[0] === __TEMPLATE_posted_reply_tag__) receivePostedReply(reply)
      else receiveTextReply(reply)
    },
    true
  ])
  apply(listen, window, [
    __TEMPLATE_bridge_reply_body_event__,
    (event) => {
      const head = replyAwaitingBody
      const body = event.detail
      replyAwaitingBody = null
      if (head !== null && typeof body === 'string') settleTextReply(head, body)
    },
    true
  ])

  // Byte replies come as messages this window posted to itself, whose buffer moves between
  // the worlds without a copy. Registered before any of the page's code runs, this listener
  // is the first to see them and keeps them from the page's own listeners. Messages from
  // other windows (a frame's) are never taken for replies.
  const messageSource = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'source').get
  const messageData = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get
  const stopImmediately = Event.prototype.stopImmediatePropagation
  apply(listen, window, [
    'message',
    (event) => {
      if (apply(messageSource, event, []) !== window) return
      const data = apply(messageData, event, [])
      if (!isArray(data) || data.length !== 4 || data[0] !== __TEMPLATE_bridge_reply_event__) return
      apply(stopImmediately, event, [])
      settle(data[1], data[2], 'bytes', data[3])
    },
    true
  ])

  apply(listen, window, [
    'pagehide',
    (event) => {
      if (event.isTrusted) leaving = true
    },
    true
  ])
  // A document kept by the back-forward cache and shown again is its own once more.
  apply(listen, window, [
    'pageshow',
    (event) => {
      if (event.isTrusted) leaving = false
    },
    true
  ])

  // One member of the message text; members whose value has no JSON form are left out, as
  // JSON.stringify would.
  function withMember(text, name, json) {
    if (json === undefined) return text
    return text + (text.length > 1 ? ',' : '') + stringify(name) + ':' + json
  }

  function sendOverMessageChannel(message) {
    const { cmd, callback, error, payload, options } = message
    const blockedOptions = { ...options, [__TEMPLATE_endpoint_blocked_option__]: endpointFailed }
    let text = '{'
    text = withMember(text, __TEMPLATE_document_member__, stringify(documentToken))
    text = withMember(text, 'cmd', toJson(cmd))
    text = withMember(text, 'callback', toJson(callback))
    text = withMember(text, 'error', toJson(error))
    text = withMember(text, 'options', toJson(blockedOptions))
    // The other world adds the invoke key. The payload crosses beside the other members, so
    // that world parses only them: "P" + the message without its payload + a line break + the
    // payload's JSON (or "p" + the message, and the payload in its own event).
    const payloadJson = toJson(payload)
    if (payloadJson === undefined) handOver(__TEMPLATE_channel_call_tag__ + text + '}')
    else handOverText(__TEMPLATE_channel_payload_tag__, text + '}', payloadJson)
  }

  // WebView2 runs the document scripts in frames too, where no key holder answers (the key
  // stays with the top document): a call made in a frame fails at once instead of never.
  const inFrame = sharedWorld && window.top !== window

  function postMessage(message) {
    if (inFrame) internals.runCallback(message.error, 'the bridge answers the top document only')
    else if (endpointFailed) sendOverMessageChannel(message)
    else sendOverEndpoint(message)
  }

  Object.defineProperty(internals, 'postMessage', { value: postMessage })
})()
