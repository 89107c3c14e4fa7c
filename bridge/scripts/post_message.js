// Sends one call to the native side: over the bridge endpoint while it works, and through the
// web view's message channel once the endpoint has failed in this document.
//
// The invoke key lives only in this closure. Whatever carries it is built from objects without
// a prototype and sent with functions captured before any script of the page runs, so that no
// getter, setter or replaced built-in of the page ever sees it.
;(function () {
  const invokeKey = __TEMPLATE_invoke_key__

  const internals = window.__SHELL_INTERNALS__
  const fetch = window.fetch
  const ipc = window.ipc
  const stringify = JSON.stringify
  const HeadersConstructor = window.Headers
  const apply = Reflect.apply
  const isView = ArrayBuffer.isView
  const isArray = Array.isArray
  const arrayBufferLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get
  const toStringTag = Object.prototype.toString
  const headersForEach = HeadersConstructor.prototype.forEach

  const reservedHeaders = ['content-type', 'shell-callback', 'shell-error', 'shell-invoke-key']
  function isReserved(name) {
    for (let i = 0; i < reservedHeaders.length; i++) if (reservedHeaders[i] === name) return true
    return false
  }
  let endpointFailed = false

  // Decided by the engine's own brand checks, captured at load, never by prototypes: a page
  // must not pass off another object as bytes. WebKitGTK 2.50 crashes the UI process when it
  // hands a Blob body of a custom-scheme request to the application, and the native side reads
  // bodies only of requests that carry the invoke key, that is, of requests sent from here.
  function isArrayBuffer(value) {
    // The tag is only a cheap first filter (it also holds for buffers of other frames); the
    // brand check decides.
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
    if (value instanceof Map) return Object.fromEntries(value.entries())
    if (isView(value) && value instanceof Uint8Array) return Array.from(value)
    if (isArrayBuffer(value)) return Array.from(new Uint8Array(value))
    if (
      value !== null &&
      typeof value === 'object' &&
      typeof value.__SHELL_TO_IPC_KEY__ === 'function'
    ) {
      return value.__SHELL_TO_IPC_KEY__()
    }
    return value
  }

  function encodeArguments(payload) {
    if (isArrayBuffer(payload) || isView(payload) || isArray(payload)) {
      return { contentType: 'application/octet-stream', data: payload }
    }
    return { contentType: 'application/json', data: stringify(payload, replacer) }
  }

  function endpointHeaders(options, contentType, callback, error) {
    const headers = { __proto__: null }
    if (options && options.headers) {
      // Iterated with functions captured at load: the page's own headers never replace ours.
      apply(headersForEach, new HeadersConstructor(options.headers), [
        (value, name) => {
          if (!isReserved(name)) headers[name] = value
        }
      ])
    }
    headers['Content-Type'] = contentType
    headers['Shell-Callback'] = String(callback)
    headers['Shell-Error'] = String(error)
    headers['Shell-Invoke-Key'] = invokeKey
    return headers
  }

  // Settles the call from the response; a response that cannot be read counts as a failed
  // endpoint, a callback that throws does not.
  function settleFromResponse(response, callback, error, fallBack) {
    const target = response.headers.get('Shell-Response') === 'ok' ? callback : error
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    let body
    if (contentType === 'application/json') body = response.json()
    else if (contentType === 'text/plain') body = response.text()
    else body = response.arrayBuffer()
    return body.then((data) => internals.runCallback(target, data), fallBack)
  }

  function sendOverEndpoint(message) {
    const { cmd, callback, error, payload, options } = message
    const fallBack = (failure) => {
      console.warn(
        'IPC custom protocol failed, Shell will now use the postMessage interface instead',
        failure
      )
      endpointFailed = true
      postMessage(message)
    }
    const { contentType, data } = encodeArguments(payload)
    let headers
    try {
      headers = endpointHeaders(options, contentType, callback, error)
    } catch (failure) {
      // A header that is not valid HTTP fails the request as the engine would fail the fetch.
      fallBack(failure)
      return
    }
    const init = { __proto__: null, method: 'POST', body: data, headers }
    fetch(internals.convertFileSrc(cmd, 'ipc'), init).then(
      (response) => settleFromResponse(response, callback, error, fallBack),
      fallBack
    )
  }

  // One member of the message text; members whose value has no JSON form are left out, as
  // JSON.stringify would.
  function withMember(text, name, json) {
    if (json === undefined) return text
    return text + (text.length > 1 ? ',' : '') + stringify(name) + ':' + json
  }

  function sendOverMessageChannel(message) {
    const { cmd, callback, error, payload, options } = message
    const blockedOptions = { ...options, customProtocolIpcBlocked: endpointFailed }
    let text = '{'
    text = withMember(text, 'cmd', stringify(cmd, replacer))
    text = withMember(text, 'callback', stringify(callback, replacer))
    text = withMember(text, 'error', stringify(error, replacer))
    text = withMember(text, 'options', stringify(blockedOptions, replacer))
    text = withMember(text, 'payload', stringify(payload, replacer))
    // The key is a plain string: written without the replacer, no page code is called with it.
    text = withMember(text, '__SHELL_INVOKE_KEY__', stringify(invokeKey))
    ipc.postMessage(text + '}')
  }

  function postMessage(message) {
    if (endpointFailed) sendOverMessageChannel(message)
    else sendOverEndpoint(message)
  }

  Object.defineProperty(internals, 'postMessage', { value: postMessage })
})()
