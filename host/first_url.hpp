#pragma once
// The address a window's web view opens first.
#include <optional>
#include <string>

#include "manifest/window_record.hpp"
#include "support/url.hpp"

namespace velmora::host {

// "index.html" stands for the front-end address itself; any other relative path is resolved
// against it, and an absolute URL is used unchanged. None when the path cannot be resolved.
std::optional<std::string> first_url(const manifest::WindowUrl& url, const Url& frontend);

}  // namespace velmora::host
