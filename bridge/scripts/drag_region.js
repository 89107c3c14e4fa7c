'use strict'
// Elements marked with data-shell-drag-region move the window when pressed and toggle its
// maximised state on a double click.
;(function () {
  document.addEventListener('mousedown', (event) => {
    const target = event.target
    if (!target || typeof target.getAttribute !== 'function') return
    const region = target.getAttribute('data-shell-drag-region')
    if (region === null || region === 'false') return
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return

    event.preventDefault()
    event.stopImmediatePropagation()
    const command =
      event.detail === 2 ? 'window|internal_toggle_maximize' : 'window|start_dragging'
    window[__TEMPLATE_internals_global__].invoke(__TEMPLATE_plugin_prefix__ + command)
  })
})()
