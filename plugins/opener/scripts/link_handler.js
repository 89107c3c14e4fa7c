// Links that the page opens in a new tab, or that the user opens with Ctrl or Shift, go to the
// desktop's browser or mail program instead of a window of ours.
'use strict'
;(function () {
  const external = ['http:', 'https:', 'mailto:', 'tel:']

  function linkOf(event) {
    for (const node of event.composedPath()) {
      if (typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A') return node
    }
    return null
  }

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return
    const link = linkOf(event)
    // SVG links carry their address in an animated value, not a string.
    const href = link && (typeof link.href === 'string' ? link.href : link.href && link.href.baseVal)
    if (!href) return
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return
    let url
    try {
      url = new URL(href, document.baseURI)
    } catch {
      return
    }
    if (!external.includes(url.protocol)) return
    event.preventDefault()
    window.__SHELL_INTERNALS__.invoke('plugin:opener|open_url', { url })
  })
})()
