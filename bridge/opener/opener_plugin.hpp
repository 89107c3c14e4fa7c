#pragma once
// The external opener: opens addresses and files with the system's handlers.
#include "shell/plugin.hpp"

namespace velmora::bridge::opener {

enum class LinkHandling { InWebView, OpenExternally };

// The opener's commands and link handler are added with the opener itself; registered now so
// that start-up, initialisation and routing already treat it as the application's plugin.
shell::Plugin opener_plugin(LinkHandling links);

// The opener's module of the page API, run after the script that builds window.__SHELL__.
std::string_view page_api_script();

}  // namespace velmora::bridge::opener
