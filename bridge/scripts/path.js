'use strict'
// The path separator and list delimiter of the platform, for the page API's path module.
;(function () {
  window[__TEMPLATE_internals_global__].plugins.path = {
    sep: __TEMPLATE_path_separator__,
    delimiter: __TEMPLATE_path_delimiter__
  }
})()
