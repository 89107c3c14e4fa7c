// The opener's module of the page API: window.__SHELL__.opener.
'use strict'
;(function () {
  const api = window.__SHELL__
  if (!api) return
  // Through the page API's own invoke, so that its mocks answer these calls too.
  const invoke = api.core.invoke

  const opener = Object.freeze({
    // `withProgram` names the program to open with; left out, the desktop's handler opens it.
    async openUrl(url, withProgram) {
      await invoke('plugin:opener|open_url', { url, with: withProgram })
    },
    async openPath(path, withProgram) {
      await invoke('plugin:opener|open_path', { path, with: withProgram })
    },
    revealItemInDir(paths) {
      return invoke('plugin:opener|reveal_item_in_dir', {
        paths: typeof paths === 'string' ? [paths] : paths
      })
    }
  })
  Object.defineProperty(api, 'opener', { value: opener, enumerable: true })
})()
