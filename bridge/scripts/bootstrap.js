'use strict'
// Runs first in every document: marks the page as hosted by the shell and creates the bridge
// object that the following scripts fill in.
;(function () {
  Object.defineProperty(window, 'isShell', { value: true })
  if (!Object.prototype.hasOwnProperty.call(window, '__SHELL_INTERNALS__')) {
    Object.defineProperty(window, '__SHELL_INTERNALS__', { value: { plugins: {} } })
  }
})()
