// The page API: window.__SHELL__, one frozen module per plugin. Every function is a thin wrapper
// of `__SHELL_INTERNALS__.invoke` that names its arguments as members of the payload. The types
// a front end sees are declared in page_api.d.ts next to this file.
//
// Shapes shared by every module:
//   size      { type: 'Logical' | 'Physical', width, height }   (dpi.LogicalSize / PhysicalSize)
//   position  { type: 'Logical' | 'Physical', x, y }             (dpi.LogicalPosition / ...)
//   monitor   { name, size, position, scaleFactor }              (physical size and position)
//   theme     'light' | 'dark'
// Getters answer in physical pixels; setters take either kind.
'use strict'
;(function () {
  const internals = window.__SHELL_INTERNALS__
  const TO_IPC_KEY = internals.__SHELL_TO_IPC_KEY__

  // Test doubles installed by the mocks module sit in front of the bridge, because the bridge's
  // own members are read-only.
  const mocked = { ipc: null, windows: null, convertFileSrc: null }

  function invoke(cmd, payload = {}, options) {
    if (mocked.ipc) {
      try {
        return Promise.resolve(mocked.ipc(cmd, payload, options))
      } catch (failure) {
        return Promise.reject(failure)
      }
    }
    return internals.invoke(cmd, payload, options)
  }
  const plugin = (name) => (command, payload, options) =>
    invoke(`plugin:${name}|${command}`, payload, options)

  function currentLabels() {
    if (mocked.windows) return { window: mocked.windows.current, webview: mocked.windows.current }
    const metadata = internals.metadata || {}
    return {
      window: (metadata.currentWindow && metadata.currentWindow.label) || 'main',
      webview: (metadata.currentWebview && metadata.currentWebview.label) || 'main'
    }
  }

