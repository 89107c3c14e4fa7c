  // A part of the page API bundle (bridge/scripts/page_api_parts.txt), sharing its scope:
  // the mocks module, then the root object.
  // ---- mocks: test doubles for a front end's own tests; the application never calls these ----

  const mocks = Object.freeze({
    // `handler(cmd, payload, options)` answers every invoke of the page API instead of the shell.
    mockIPC(handler) {
      mocked.ipc = handler
    },
    // Makes the page API believe it lives in window `current`, among the windows `others` (each
    // with one web view of its label), without asking the shell.
    mockWindows(current, ...others) {
      mocked.windows = { current, all: [current, ...others] }
    },
    mockConvertFileSrc(osName) {
      mocked.convertFileSrc = (filePath, protocol = 'asset') => {
        const encoded = encodeURIComponent(filePath)
        return osName === 'windows'
          ? `http://${protocol}.localhost/${encoded}`
          : `${protocol}://localhost/${encoded}`
      }
    },
    clearMocks() {
      mocked.ipc = null
      mocked.windows = null
      mocked.convertFileSrc = null
    }
  })

  // The root stays extensible so that the opener's module can add itself after this script.
  Object.defineProperty(window, '__SHELL__', {
    value: {
      app,
      core,
      dpi,
      event,
      image,
      menu,
      mocks,
      path,
      tray,
      webview,
      webviewWindow,
      window: windowModule
    },
    enumerable: true
  })
})()
