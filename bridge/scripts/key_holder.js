  // The key holder itself, the one script that holds the invoke key, as both of its adapters
  // share it: key_holder_isolated_world.js (a script world of its own, WebKitGTK) and
  // key_holder_shared_world.js (the page's own world, WebView2) place it inside their closure,
  // after the built-ins it calls and before the transports it sends with. The built-ins are the
  // adapter's: in the shared world they are taken before any page script runs and called bound,
  // and every object made here has no prototype, so no page code is ever called while the key is
  // in reach. Every call is checked as if the page had forged it; a forged call can do no more
  // than `invoke` would.
  //
  // From the adapter: parseJson, stringifyJson, isArray, isInteger, ownKeys, setPrototypeOf,
  // stringSlice, stringIndexOf, stringLastIndexOf, toLowerCase, encodeComponent, randomFill,
  // decodeAscii and ByteArray (the built-ins); postText (a message to native code), announceBodyTickets,
  // endpointRefusal (why the endpoint may not be used now, or null), sendRequest (the endpoint
  // transport, which ends the call with answer() or replyFailure() and never throws), reply,
  // replyWithBytes, replyFailure and separateBodyLength (replies to the page's world).
  const invokeKey = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  const httpScheme = __TEMPLATE_use_https_scheme__ ? 'https' : 'http'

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

  // Tokens of 32 hex digits, written as hex into one byte array and decoded once, which is
  // quicker than building each a digit at a time. A list without a prototype: filling it looks
  // up nothing the page could have put on Array.prototype.
  const hexDigits = new ByteArray(16)
  for (let i = 0; i < 16; i++) hexDigits[i] = i < 10 ? 48 + i : 87 + i
  // Lengths are counted here, not read from the arrays: a typed array's length is a getter the
  // page could replace, and it would get the random bytes.
  function randomTokens(count) {
    const size = count * 16
    const bytes = randomFill(new ByteArray(size))
    const hex = new ByteArray(size * 2)
    for (let i = 0; i < size; i++) {
      hex[2 * i] = hexDigits[bytes[i] >> 4]
      hex[2 * i + 1] = hexDigits[bytes[i] & 15]
    }
    const text = decodeAscii(hex)
    const tokens = setPrototypeOf([], null)
    for (let i = 0; i < count; i++) tokens[i] = stringSlice(text, 32 * i, 32 * i + 32)
    return tokens
  }

  // The native side reads a body only with a ticket announced from here, so that no other
  // sender, even one that knows the key, can make it read a body the engine cannot hand over.
  // Announced ahead in batches; the channel to the native side is ordered, so a batch arrives
  // before any request that uses it. Making and announcing a batch holds up the call it falls
  // on, and a large batch costs little more than a small one: batches are large and few calls
  // pay. A batch is made once its call has been sent, and 16 calls before its first ticket is used.
  const ticketsPerBatch = 256
  const tickets = { __proto__: null }
  let firstTicket = 0
  let endTicket = 0
  function topUpBodyTickets() {
    if (endTicket - firstTicket > 16) return
    const fresh = randomTokens(ticketsPerBatch)
    for (let i = 0; i < ticketsPerBatch; i++) tickets[endTicket++] = fresh[i]
    announceBodyTickets(fresh)
  }
  function takeBodyTicket() {
    if (firstTicket === endTicket) topUpBodyTickets()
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

  // The kind of a reply's body from its Content-Type: "j" for JSON, "t" for text, null for bytes.
  function replyKind(contentType) {
    let type = contentType === null ? '' : contentType
    const comma = stringIndexOf(type, ',')
    if (comma >= 0) type = stringSlice(type, 0, comma)
    return type === 'application/json'
      ? __TEMPLATE_json_kind__
      : type === 'text/plain'
        ? __TEMPLATE_text_kind__
        : null
  }

  // Ends a call with its reply. A text body goes back inside a string, which crosses to the
  // page's world without being copied member by member: "R" + its kind + id + "," + target + a
  // line break + the body. Where the page's world reads it across worlds, a long body crosses in
  // an event of its own after "r" + the same head: joined to the head it would be copied into
  // one piece on its way.
  function answer(id, target, kind, body) {
    if (kind === null) {
      replyWithBytes(id, target, body)
    } else if (body.length < separateBodyLength) {
      reply(__TEMPLATE_reply_tag__ + kind + id + ',' + target + '\n' + body)
    } else {
      reply(__TEMPLATE_reply_head_tag__ + kind + id + ',' + target)
      reply(body, __TEMPLATE_bridge_reply_body_event__)
    }
  }

  // Takes the fields one by one, so a call in its text form makes no object on its way. `extra`
  // is the page's own headers as [name, value] pairs; the bridge's names among them are dropped.
  // Most calls have none: their headers are a plain record, which the engine reads as it would
  // a Headers object, without making one more.
  function sendOverEndpoint(id, cmd, callback, error, contentType, body, extra) {
    if (typeof id !== 'number' || typeof cmd !== 'string') return
    if (!isIdentifier(callback) || !isIdentifier(error)) return
    if (typeof contentType !== 'string' || contentTypes[contentType] !== true) return
    if (!isArray(extra)) return
    const refusal = endpointRefusal()
    if (refusal !== null) {
      replyFailure(id, refusal)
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
    sendRequest(id, callback, error, endpointUrl(cmd), body, headers)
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
  const keyMemberName = stringifyJson(__TEMPLATE_invoke_key_member__) + ':'
  function sendOverMessageChannel(text, payload) {
    if (typeof text !== 'string') return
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

  // [id, cmd, callback, error, contentType, headers] as JSON, the fields of a call.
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

  // A call in its text form (see post_message.js): "E" + the fields + a line break + the body;
  // "C" + a message for the channel; or "P" + a message for the channel without its payload + a
  // line break + the payload.
  function receiveText(text) {
    if (text[0] === __TEMPLATE_channel_call_tag__) {
      sendOverMessageChannel(stringSlice(text, 1))
      return
    }
    const cut = stringIndexOf(text, '\n')
    if (cut < 0) return
    if (text[0] === __TEMPLATE_channel_payload_tag__)
      sendOverMessageChannel(stringSlice(text, 1, cut), stringSlice(text, cut + 1))
    else if (text[0] === __TEMPLATE_endpoint_call_tag__)
      sendFields(stringSlice(text, 1, cut), stringSlice(text, cut + 1))
  }
