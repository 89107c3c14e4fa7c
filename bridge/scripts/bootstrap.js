'use strict'
// Runs first in every document: marks the page as hosted by the shell and creates the bridge
// object that the following scripts fill in.
;(function () {
  Object.defineProperty(window, 'isShell', { value: true })
  if (!Object.prototype.hasOwnProperty.call(window, __TEMPLATE_internals_global__)) {
    Object.defineProperty(window, __TEMPLATE_internals_global__, { value: { plugins: {} } })
  }
})()
