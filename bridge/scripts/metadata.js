'use strict'
// The labels of the window and the web view that this document lives in.
;(function () {
  Object.defineProperty(window[__TEMPLATE_internals_global__], 'metadata', {
    value: {
      currentWindow: { label: __TEMPLATE_window_label__ },
      currentWebview: { label: __TEMPLATE_webview_label__ }
    }
  })
})()
