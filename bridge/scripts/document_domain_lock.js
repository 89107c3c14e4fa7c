'use strict'
// Runs first in every document of every frame. Setting document.domain would let a frame on
// another port of the same host reach the top document, and its bridge, as if it were of that
// origin. The setter refuses before any page script can use it, and cannot be put back; every
// frame has its own, because a same-origin frame's setter applied to the top document (through
// `Object.getOwnPropertyDescriptor(frame.Document.prototype, 'domain').set`) relaxes it too.
;(function () {
  const domain =
    typeof Document === 'function' && Object.getOwnPropertyDescriptor(Document.prototype, 'domain')
  if (domain && domain.configurable) {
    Object.defineProperty(Document.prototype, 'domain', {
      get: domain.get,
      set() {
        throw new DOMException('document.domain cannot be set in this application', 'SecurityError')
      },
      enumerable: domain.enumerable,
      configurable: false
    })
  }
})()
