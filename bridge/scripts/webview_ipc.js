// The web view layer's own document-start script. It runs before every other script of the
// document and provides the message channel `window.ipc`.
//
// It also keeps request bodies that WebKitGTK cannot hand over safely away from the bridge
// scheme: reading a Blob body of a custom-scheme request crashes the UI process (seen with
// WebKitGTK 2.50 and 2.52). Every request to the "ipc:" scheme leaves the page with a body that
// is a string, an ArrayBuffer or a view of one; anything else is read into an ArrayBuffer first,
// and a body that cannot be read (a Request holding a FormData with files) fails the fetch. This
// covers fetch, XMLHttpRequest and sendBeacon of this frame; it can go once no supported
// WebKitGTK release has the fault.
;(function () {
  const handlerName = __TEMPLATE_message_handler_name__

  function messageHandler() {
    const handlers = window.webkit && window.webkit.messageHandlers
    const handler = handlers && handlers[handlerName]
    return handler ? { handler, post: handler.postMessage } : null
  }
  const apply = Reflect.apply
  const captured = messageHandler()

  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage(message) {
        const target = captured || messageHandler()
        if (!target) throw new Error('the message channel of the web view is not available')
        apply(target.post, target.handler, [message])
      }
    })
  })

  // Captured before the page can replace them.
  const originalFetch = window.fetch
  const RequestConstructor = window.Request
  const ResponseConstructor = window.Response
  const HeadersConstructor = window.Headers
  const URLConstructor = window.URL
  const isView = ArrayBuffer.isView
  const byteLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get
  const requestUrl = Object.getOwnPropertyDescriptor(RequestConstructor.prototype, 'url').get
  const requestArrayBuffer = RequestConstructor.prototype.arrayBuffer
  const responseArrayBuffer = ResponseConstructor.prototype.arrayBuffer
  const BlobConstructor = window.Blob
  const formDataIterator = FormData.prototype.entries
  const baseUri = Object.getOwnPropertyDescriptor(Node.prototype, 'baseURI').get
  const xhrOpen = XMLHttpRequest.prototype.open
  const xhrSend = XMLHttpRequest.prototype.send
  const xhrTargets = new WeakMap()
  const weakMapGet = WeakMap.prototype.get
  const weakMapSet = WeakMap.prototype.set
  const sendBeacon = navigator.sendBeacon

  function isArrayBuffer(value) {
    try {
      apply(byteLength, value, [])
      return true
    } catch {
      return false
    }
  }

  function isSafeBody(body) {
    return body == null || typeof body === 'string' || isView(body) || isArrayBuffer(body)
  }

  function absoluteUrl(url) {
    return new URLConstructor(String(url), apply(baseUri, document, []))
  }

  function isBridgeUrl(url) {
    return url.protocol === 'ipc:'
  }

  function genuineRequestUrl(input) {
    try {
      return apply(requestUrl, input, [])
    } catch {
      return null
    }
  }

  async function bufferOf(reader, owner) {
    const buffer = await apply(reader, owner, [])
    if (!isArrayBuffer(buffer)) throw new TypeError('request body could not be read')
    return buffer
  }

  // A Request to the bridge scheme: its body may be anything, so it is always read out.
  async function fetchBridgeRequest(url, input, init) {
    const request = new RequestConstructor(input, init)
    const hasBody = request.method !== 'GET' && request.method !== 'HEAD'
    const body = hasBody ? await bufferOf(requestArrayBuffer, request) : null
    return originalFetch(url, {
      __proto__: null,
      method: request.method,
      headers: request.headers,
      body,
      signal: request.signal,
      credentials: request.credentials,
      mode: request.mode,
      redirect: request.redirect
    })
  }

  function formDataEntries(value) {
    try {
      return apply(formDataIterator, value, [])
    } catch {
      return null
    }
  }

  // WebKit cannot read a FormData that holds files from script either ("Unable to read form
  // data blob"), so such a body is written out as multipart/form-data here.
  function encodeFormData(entries) {
    const boundary = '----ShellFormBoundary' + Math.random().toString(16).slice(2)
    const quote = (text) =>
      String(text).replace(/"/g, '%22').replace(/\r/g, '%0D').replace(/\n/g, '%0A')
    const parts = []
    for (const [name, value] of entries) {
      const disposition = `--${boundary}\r\nContent-Disposition: form-data; name="${quote(name)}"`
      if (typeof value === 'string') {
        parts.push(`${disposition}\r\n\r\n${value}\r\n`)
      } else {
        const type = value.type || 'application/octet-stream'
        parts.push(`${disposition}; filename="${quote(value.name)}"\r\n`)
        parts.push(`Content-Type: ${type}\r\n\r\n`, value, '\r\n')
      }
    }
    parts.push(`--${boundary}--\r\n`)
    return { body: new BlobConstructor(parts), type: `multipart/form-data; boundary=${boundary}` }
  }

  // Reads any other body into an ArrayBuffer, with the content type it would have had.
  async function safeBody(body) {
    const entries = formDataEntries(body)
    const form = entries && encodeFormData(entries)
    const response = new ResponseConstructor(form ? form.body : body)
    const buffer = await bufferOf(responseArrayBuffer, response)
    return { buffer, contentType: form ? form.type : response.headers.get('Content-Type') }
  }

  async function wrappedFetch(input, init) {
    const requestTarget = genuineRequestUrl(input)
    const url = absoluteUrl(requestTarget === null ? input : requestTarget)
    if (!isBridgeUrl(url)) {
      // The URL checked is the URL fetched: a string is passed on, never the original object.
      return originalFetch(requestTarget === null ? url.href : input, init)
    }
    // Each member of the options is read once, so the body checked is the body sent.
    const options = { __proto__: null, ...init }
    if (requestTarget !== null) return fetchBridgeRequest(url.href, input, options)
    if (!isSafeBody(options.body)) {
      const { buffer, contentType } = await safeBody(options.body)
      const headers = new HeadersConstructor(options.headers)
      if (contentType && !headers.has('Content-Type')) headers.set('Content-Type', contentType)
      options.body = buffer
      options.headers = headers
    }
    return originalFetch(url.href, options)
  }
  window.fetch = wrappedFetch

  XMLHttpRequest.prototype.open = function open(method, url, ...rest) {
    const target = absoluteUrl(url)
    const async = rest.length === 0 || !!rest[0]
    apply(weakMapSet, xhrTargets, [this, { bridge: isBridgeUrl(target), async }])
    return apply(xhrOpen, this, [method, target.href, ...rest])
  }

  XMLHttpRequest.prototype.send = function send(body) {
    const target = apply(weakMapGet, xhrTargets, [this])
    if (!target || !target.bridge || isSafeBody(body)) return apply(xhrSend, this, [body])
    if (!target.async) {
      throw new DOMException('this body cannot be sent synchronously to ipc:', 'InvalidAccessError')
    }
    const xhr = this
    safeBody(body).then(
      ({ buffer, contentType }) => {
        if (contentType) xhr.setRequestHeader('Content-Type', contentType)
        apply(xhrSend, xhr, [new Uint8Array(buffer)])
      },
      () => xhr.abort()
    )
  }

  if (typeof sendBeacon === 'function') {
    navigator.sendBeacon = function (url, data) {
      const target = absoluteUrl(url)
      if (isBridgeUrl(target) && !isSafeBody(data)) return false
      return apply(sendBeacon, navigator, [target.href, data])
    }
  }
})()
