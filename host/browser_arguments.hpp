#pragma once
// The command-line arguments the WebView2 browser process is started with.
#include <string>

#include "manifest/window_record.hpp"

namespace velmora::host {

enum class MediaAutoplay { RequiresUserGesture, WithoutUserGesture };

// `additionalBrowserArgs` replaces everything when given. Otherwise the default feature switches,
// then the autoplay switch, then the proxy switch for an HTTP or SOCKS5 `proxyUrl`.
std::string browser_arguments(const manifest::WindowRecord& record, MediaAutoplay autoplay);

}  // namespace velmora::host
