/*
 * Turns a window's configured address into the text to load, or none if it is unusable.
 */
#include "host/first_url.hpp"

namespace velmora::host {

std::optional<std::string> first_url(const manifest::WindowUrl& url, const Url& frontend) {
    if (url.kind == manifest::WindowUrl::Kind::External) {
        // Parsing is only a check; the text goes back as written.
        if (!Url::parse(url.value)) return std::nullopt;
        return url.value;
    }
    if (url.value == "index.html") return frontend.str();
    auto resolved = frontend.resolve(url.value);
    if (!resolved) return std::nullopt;
    return resolved->str();
}

}  // namespace velmora::host
