#pragma once
// The options of a WebView2 environment: its browser arguments and the SDK's browser version.
#include <string>

#include "WebView2.h"
#include "host/win32/com.hpp"

namespace velmora::host::win32 {

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments);

}  // namespace velmora::host::win32
