'use strict'
// Runs first in every document: marks the page as hosted by the shell and creates the bridge
// object that the following scripts fill in.
;(function () {
  Object.defineProperty(window, 'isShell', { value: true })
  // Setting document.domain would let a frame on another port of the same host reach this
  // document, and its bridge, as if it were of this origin; the setter refuses before any
  // page script can use it, and cannot be put back.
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
  if (!Object.prototype.hasOwnProperty.call(window, '__SHELL_INTERNALS__')) {
    Object.defineProperty(window, '__SHELL_INTERNALS__', { value: { plugins: {} } })
  }
})()
