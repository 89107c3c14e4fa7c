'use strict'
// Runs in the bridge's own script world, in the top document only, and is the one script that
// holds the invoke key. The page's code never runs in this world: its built-ins are this
// world's own, and what the page hands over arrives as a copy made by the engine, so no page
// code is ever called while the key is in reach. Every call is checked as if the page had
// forged it; a forged call can do no more than `invoke` would.
;(function () {
  const invokeKey = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  const httpScheme = __TEMPLATE_use_https_scheme__ ? 'https' : 'http'
  const postToNative = globalThis.__SHELL_POST_TO_NATIVE__
  const announceBodyTickets = globalThis.__SHELL_ANNOUNCE_BODY_TICKETS__

  const bridgeHeaders = new Set([
    'content-type',
    'shell-callback',
    'shell-error',
    'shell-invoke-key',
    'shell-body-ticket'
  ])

  // The native side reads a body only with a ticket announced from here, so that no other
  // sender, even one that knows the key, can make it read a body the engine cannot hand over.
  // Announced ahead in batches; the channel to the native side is ordered, so a batch arrives
  // before any request that uses it. Making and announcing a batch holds up the call it falls
  // on, and a large batch costs little more than a small one: batches are large and few calls
  // pay. A batch is made once its call has been sent, and 16 calls before its first ticket is used.
  const ticketsPerBatch = 256
  const hexDigits = new TextEncoder().encode('0123456789abcdef')
  const asciiDecoder = new TextDecoder()
  let unusedTickets = []
  let nextTicket = 0
  function topUpBodyTickets() {
    if (unusedTickets.length - nextTicket > 16) return
    // Written as hex into one byte array and decoded once, which is quicker than building each
    // ticket a digit at a time.
    const bytes = crypto.getRandomValues(new Uint8Array(ticketsPerBatch * 16))
    const hex = new Uint8Array(bytes.length * 2)
    for (let i = 0; i < bytes.length; i++) {
      hex[2 * i] = hexDigits[bytes[i] >> 4]
      hex[2 * i + 1] = hexDigits[bytes[i] & 15]
    }
    const text = asciiDecoder.decode(hex)
    const fresh = []
    for (let start = 0; start < text.length; start += 32) fresh.push(text.slice(start, start + 32))
    announceBodyTickets(fresh)
    unusedTickets = unusedTickets.slice(nextTicket).concat(fresh)
    nextTicket = 0
  }
  function takeBodyTicket() {
    if (nextTicket === unusedTickets.length) topUpBodyTickets()
    return unusedTickets[nextTicket++]
  }
  const contentTypes = new Set(['application/json', 'application/octet-stream'])

  // Built here from the command alone: the key never goes anywhere but the bridge endpoint.
  function endpointUrl(command) {
    const path = encodeURIComponent(command)
    return osName === 'windows' ? `${httpScheme}://ipc.localhost/${path}` : `ipc://localhost/${path}`
  }

  function isIdentifier(value) {
    return Number.isInteger(value) && value >= 0 && value <= 0xffffffff
  }

  function isBody(value) {
    return typeof value === 'string' || value instanceof ArrayBuffer || ArrayBuffer.isView(value)
  }

  function reply(detail, type = '__SHELL_BRIDGE_REPLY__') {
    window.dispatchEvent(new CustomEvent(type, { detail }))
  }

  // A byte body is handed to the page's world, not copied: an event's detail would be copied
  // into that world, while a posted message moves its buffer. The page's world takes the
  // message before any listener of the page's own can see it.
  function replyWithBytes(id, target, body) {
    window.postMessage(['__SHELL_BRIDGE_REPLY__', id, target, body], '*', [body])
  }

  // The kind of a reply's body from its Content-Type: "j" for JSON, "t" for text, null for bytes.
  function replyKind(contentType) {
    let type = contentType || ''
    const comma = type.indexOf(',')
    if (comma >= 0) type = type.slice(0, comma)
    return type === 'application/json' ? 'j' : type === 'text/plain' ? 't' : null
  }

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

  // Ends a call with its reply. A text body goes back inside a string, which crosses to the
  // page's world without being copied member by member: "R" + its kind + id + "," + target + a
  // line break + the body. A long body crosses in an event of its own after "r" + the same
  // head: joined to the head it would be copied into one piece on its way.
  const separateBodyLength = 64 * 1024
  function answer(id, target, kind, body) {
    callsInFlight--
    if (kind === null) {
      replyWithBytes(id, target, body)
    } else if (body.length < separateBodyLength) {
      reply('R' + kind + id + ',' + target + '\n' + body)
    } else {
      reply('r' + kind + id + ',' + target)
      reply(body, '__SHELL_BRIDGE_REPLY_BODY__')
    }
  }

  // Written as plain promise reactions: every extra hop through an async function costs a
  // small call a measurable share of its time.
  function readFetchReply(id, callback, error, response, fail) {
    try {
      const headers = response.headers
      const target = headers.get('Shell-Response') === 'ok' ? callback : error
      const kind = replyKind(headers.get('Content-Type'))
      const body = kind === null ? response.arrayBuffer() : response.text()
      body.then((read) => answer(id, target, kind, read), fail)
    } catch (failure) {
      fail(failure)
    }
  }

  function sendByXhr(id, callback, error, url, body, headers, extra, fail) {
    const request = new XMLHttpRequest()
    request.open('POST', url)
    request.responseType = 'arraybuffer'
    for (const [name, value] of extra) request.setRequestHeader(name, value)
    for (const name in headers) request.setRequestHeader(name, headers[name])
    request.onload = () => {
      const target = request.getResponseHeader('Shell-Response') === 'ok' ? callback : error
      const kind = replyKind(request.getResponseHeader('Content-Type'))
      const body = request.response || new ArrayBuffer(0)
      answer(id, target, kind, kind === null ? body : utf8Decoder.decode(body))
    }
    request.onerror = () => fail(new TypeError('Load failed'))
    request.send(body)
  }

  function sendByFetch(id, callback, error, url, body, headers, extra, fail) {
    if (extra.length > 0) {
      const bridgeValues = headers
      headers = new Headers()
      for (const [name, value] of extra) headers.append(name, value)
      for (const name in bridgeValues) headers.set(name, bridgeValues[name])
    }
    fetch(url, { method: 'POST', body, headers }).then(
      (response) => readFetchReply(id, callback, error, response, fail),
      fail
    )
  }

  // The page's own headers that it may send: name and value strings, bridge names left out.
  function allowedExtraHeaders(extra) {
    const allowed = []
    for (const pair of extra) {
      if (!Array.isArray(pair) || typeof pair[0] !== 'string' || typeof pair[1] !== 'string') continue
      if (!bridgeHeaders.has(pair[0].toLowerCase())) allowed.push([pair[0], pair[1]])
    }
    return allowed
  }

  // Takes the fields one by one, so a call in its text form makes no object on its way.
  function sendOverEndpoint(id, cmd, callback, error, contentType, body, extra) {
    if (typeof id !== 'number' || typeof cmd !== 'string') return
    if (!isIdentifier(callback) || !isIdentifier(error)) return
    if (!contentTypes.has(contentType) || !isBody(body) || !Array.isArray(extra)) return
    // Most calls have no headers of their own: their headers are a plain record, which the
    // engine reads as it would a Headers object, without making one more.
    const headers = {
      'Content-Type': contentType,
      'Shell-Callback': String(callback),
      'Shell-Error': String(error),
      'Shell-Invoke-Key': invokeKey,
      'Shell-Body-Ticket': takeBodyTicket()
    }
    // Each call ends once: in its reply, or here.
    const fail = (failure) => {
      callsInFlight--
      reply({ id, failure: String(failure) })
    }
    const send = callsInFlight === 0 && bodySize(body) <= xhrBodyBytes ? sendByXhr : sendByFetch
    callsInFlight++
    try {
      send(id, callback, error, endpointUrl(cmd), body, headers, allowedExtraHeaders(extra), fail)
    } catch (failure) {
      fail(failure)
      return
    }
    topUpBodyTickets()
  }

  // The page's message text with the key added as its last member; text that is no JSON
  // object goes out as it is, without the key, and the native side refuses it. Once the text
  // has parsed as an object, its last character other than white space is its closing brace,
  // so the key goes in before that brace without writing the whole message again. A key
  // member of the page's own comes earlier and loses to this one, as a repeated member does.
  //
  // A `payload` text goes in as the payload member, just before the key, without being parsed
  // here (it may be large). Were it anything but one whole JSON value, the message would not be
  // JSON (what follows it opens with a comma and then closes the object), and the native side,
  // which parses strictly, would refuse it; so the key is still only ever the last member.
  function sendOverMessageChannel(text, payload) {
    if (typeof text !== 'string') return
    let message
    try {
      message = JSON.parse(text)
    } catch {
      message = null
    }
    if (message === null || typeof message !== 'object' || Array.isArray(message)) {
      postToNative(text)
      return
    }
    const separator = Object.keys(message).length > 0 ? ',' : ''
    const payloadMember = payload === undefined ? '' : '"payload":' + payload + ','
    postToNative(
      text.slice(0, text.lastIndexOf('}')) +
        separator +
        payloadMember +
        '"__SHELL_INVOKE_KEY__":' +
        JSON.stringify(invokeKey) +
        '}'
    )
  }

  // [id, cmd, callback, error, contentType, headers] as JSON, the fields of a call.
  function sendFields(head, body) {
    let fields
    try {
      fields = JSON.parse(head)
    } catch {
      return
    }
    if (!Array.isArray(fields) || fields.length !== 6) return
    const [id, cmd, callback, error, contentType, headers] = fields
    sendOverEndpoint(id, cmd, callback, error, contentType, body, headers)
  }

  // A call in its text form (see the page's world): "E" + the fields + a line break + the body;
  // "C" + a message for the channel; or "P" + a message for the channel without its payload + a
  // line break + the payload. "e" and "p" are heads whose body follows in an event of its own.
  let headAwaitingBody = null
  function receiveText(text) {
    if (text[0] === 'e' || text[0] === 'p') {
      headAwaitingBody = text
      return
    }
    if (text[0] === 'C') {
      sendOverMessageChannel(text.slice(1))
      return
    }
    const cut = text.indexOf('\n')
    if (text[0] === 'P' && cut >= 0) sendOverMessageChannel(text.slice(1, cut), text.slice(cut + 1))
    else if (text[0] === 'E' && cut >= 0) sendFields(text.slice(1, cut), text.slice(cut + 1))
  }

  window.addEventListener(
    '__SHELL_BRIDGE_BODY__',
    (event) => {
      const head = headAwaitingBody
      const body = event.detail
      headAwaitingBody = null
      if (head === null || typeof body !== 'string') return
      if (head[0] === 'p') sendOverMessageChannel(head.slice(1), body)
      else sendFields(head.slice(1), body)
    },
    true
  )

  window.addEventListener(
    '__SHELL_BRIDGE_CALL__',
    (event) => {
      const call = event.detail
      // A head whose body does not come next is dropped.
      headAwaitingBody = null
      if (typeof call === 'string') {
        receiveText(call)
        return
      }
      if (call === null || typeof call !== 'object') return
      if (call.transport === 'endpoint') {
        const { id, cmd, callback, error, contentType, body, headers } = call
        sendOverEndpoint(id, cmd, callback, error, contentType, body, headers)
      } else if (call.transport === 'channel') sendOverMessageChannel(call.text)
    },
    true
  )
})()
