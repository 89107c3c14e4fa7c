'use strict'
// The key holder (key_holder.js) in the bridge's own script world (WebKitGTK), top document only,
// after the web view layer's world script. The page's code never runs in this world: its
// built-ins are this world's own, and what the page hands over arrives as a copy made by the
// engine, so the built-ins are called as they are, which the engine optimises best.
;(function () {
  const parseJson = JSON.parse
  const stringifyJson = JSON.stringify
  const isArray = Array.isArray
  const isInteger = Number.isInteger
  const ownKeys = Object.keys
  const setPrototypeOf = Object.setPrototypeOf
  const stringSlice = (text, start, end) => text.slice(start, end)
  const stringIndexOf = (text, part) => text.indexOf(part)
  const stringLastIndexOf = (text, part) => text.lastIndexOf(part)
  const toLowerCase = (text) => text.toLowerCase()
  const encodeComponent = encodeURIComponent
  const randomFill = (bytes) => crypto.getRandomValues(bytes)
  const asciiDecoder = new TextDecoder()
  const decodeAscii = (bytes) => asciiDecoder.decode(bytes)
  const ByteArray = Uint8Array

  const postText = globalThis[__TEMPLATE_post_to_native_global__]
  const announceBodyTickets = globalThis[__TEMPLATE_announce_body_tickets_global__]
  const endpointRefusal = () => null

  function reply(detail, type = __TEMPLATE_bridge_reply_event__) {
    window.dispatchEvent(new CustomEvent(type, { detail }))
  }
  function replyFailure(id, failure) {
    reply({ id, failure: String(failure) })
  }
  // A byte body is handed to the page's world, not copied: an event's detail would be copied
  // into that world, while a posted message moves its buffer. The page's world takes the
  // message before any listener of the page's own can see it.
  function replyWithBytes(id, target, body) {
    window.postMessage([__TEMPLATE_bridge_reply_event__, id, target, body], '*', [body])
  }
  // The page's world reads each reply across worlds: a long body crosses on its own.
  const separateBodyLength = 64 * 1024

  __TEMPLATE_key_holder_core__

  // A call made while no other is on its way goes by XMLHttpRequest, which wakes this world
  // once for the whole reply where fetch wakes it twice (for the response, then its body): a
  // lone call is answered sooner. With many calls in flight it costs more than fetch, so those
  // go by fetch. The reply is always read as bytes, which tells bytes from text only once the
  // headers are known; decoding it gives what fetch's text() would. Large bodies stay with
  // fetch: the gain is a wake-up saved, which a megabyte does not notice.
  let callsInFlight = 0
  const xhrBodyBytes = 64 * 1024
  const bodySize = (body) => (typeof body === 'string' ? body.length : body.byteLength)
  const utf8Decoder = new TextDecoder()

  function answered(id, target, kind, body) {
    callsInFlight--
    answer(id, target, kind, body)
  }

  // Written as plain promise reactions: every extra hop through an async function costs a
  // small call a measurable share of its time.
  function readFetchReply(id, callback, error, response, fail) {
    try {
      const headers = response.headers
      const target = headers.get(__TEMPLATE_response_header__) === 'ok' ? callback : error
      const kind = replyKind(headers.get('Content-Type'))
      const body = kind === null ? response.arrayBuffer() : response.text()
      body.then((read) => answered(id, target, kind, read), fail)
    } catch (failure) {
      fail(failure)
    }
  }

  function sendByXhr(id, callback, error, url, body, headers, fail) {
    const request = new XMLHttpRequest()
    request.open('POST', url)
    request.responseType = 'arraybuffer'
    for (const name in headers) request.setRequestHeader(name, headers[name])
    request.onload = () => {
      const target =
        request.getResponseHeader(__TEMPLATE_response_header__) === 'ok' ? callback : error
      const kind = replyKind(request.getResponseHeader('Content-Type'))
      const read = request.response || new ArrayBuffer(0)
      answered(id, target, kind, kind === null ? read : utf8Decoder.decode(read))
    }
    request.onerror = () => fail(new TypeError('Load failed'))
    request.send(body)
  }

  function sendByFetch(id, callback, error, url, body, headers, fail) {
    fetch(url, { method: 'POST', body, headers }).then(
      (response) => readFetchReply(id, callback, error, response, fail),
      fail
    )
  }

  // Each call ends once: in its reply, or in its failure.
  function sendRequest(id, callback, error, url, body, headers) {
    const fail = (failure) => {
      callsInFlight--
      replyFailure(id, failure)
    }
    const send = callsInFlight === 0 && bodySize(body) <= xhrBodyBytes ? sendByXhr : sendByFetch
    callsInFlight++
    try {
      send(id, callback, error, url, body, headers, fail)
    } catch (failure) {
      fail(failure)
    }
  }

  function isBody(value) {
    return typeof value === 'string' || value instanceof ArrayBuffer || ArrayBuffer.isView(value)
  }

  // A head ("e" or "p") whose body follows in an event of its own, as the page's world sends a
  // long one.
  let headAwaitingBody = null

  window.addEventListener(
    __TEMPLATE_bridge_body_event__,
    (event) => {
      const head = headAwaitingBody
      const body = event.detail
      headAwaitingBody = null
      if (head === null || typeof body !== 'string') return
      if (head[0] === __TEMPLATE_channel_head_tag__) sendOverMessageChannel(head.slice(1), body)
      else sendFields(head.slice(1), body)
    },
    true
  )

  // Text calls, and calls with byte bodies as objects (an engine's copy, read here safely). The
  // object form for the message channel, { transport: 'channel', text }, is sent by nothing in
  // the tree; it is kept because the node tests hold it to sending a non-object text as it is.
  window.addEventListener(
    __TEMPLATE_bridge_call_event__,
    (event) => {
      const call = event.detail
      // A head whose body does not come next is dropped.
      headAwaitingBody = null
      if (typeof call === 'string') {
        if (call[0] === __TEMPLATE_endpoint_head_tag__ || call[0] === __TEMPLATE_channel_head_tag__)
          headAwaitingBody = call
        else receiveText(call)
        return
      }
      if (call === null || typeof call !== 'object') return
      if (call.transport === 'endpoint') {
        const { id, cmd, callback, error, contentType, body, headers } = call
        if (isBody(body)) sendOverEndpoint(id, cmd, callback, error, contentType, body, headers)
      } else if (call.transport === 'channel') sendOverMessageChannel(call.text)
    },
    true
  )
})()
