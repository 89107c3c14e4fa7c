/*
 * Builds the switch string for a window's browser process. A proxy address is reduced to scheme,
 * host and port; one that cannot be used adds no switch and raises no error.
 */
#include "host/browser_arguments.hpp"

#include <cstdint>
#include <optional>

#include "support/url.hpp"

namespace velmora::host {
namespace {

constexpr const char* k_default_arguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

// "host:port" of an HTTP or SOCKS5 proxy, with the scheme's usual port when none is written.
std::optional<std::string> proxy_server(const std::string& text) {
    auto url = Url::parse(text);
    if (!url || url->host().empty()) return std::nullopt;
    std::uint16_t default_port = 0;
    if (url->scheme() == "http") {
        default_port = 80;
    } else if (url->scheme() == "socks5") {
        default_port = 1080;
    } else {
        return std::nullopt;
    }
    const auto port = url->port().value_or(default_port);
    return url->scheme() + "://" + url->host() + ":" + std::to_string(port);
}

}  // namespace

std::string browser_arguments(const manifest::WindowRecord& record, MediaAutoplay autoplay) {
    // Presence decides, not content: an empty string that was given still drops the defaults, the
    // autoplay switch and the proxy.
    if (record.additional_browser_args) return *record.additional_browser_args;
    std::string arguments = k_default_arguments;
    if (autoplay == MediaAutoplay::WithoutUserGesture) {
        // The leading space keeps this switch apart from the one before it.
        arguments += " --autoplay-policy=no-user-gesture-required";
    }
    if (record.proxy_url) {
        if (auto server = proxy_server(*record.proxy_url))
            arguments += " --proxy-server=" + *server;
    }
    return arguments;
}

}  // namespace velmora::host
