#include "manifest/permissions/page_origin.hpp"

#include "manifest/permissions/content_origin.hpp"

namespace velmora::manifest {
namespace {

// Only the shell's own scheme: http(s) under the same host is served by no one of ours, and
// any name under .localhost reaches whatever listens on the loopback interface.
bool on_content_origin(const Url& page) {
    return page.scheme() == k_content_scheme && page.host() == k_content_host;
}

}  // namespace

PageOrigin classify_page(std::string_view page_url, const Url& frontend) {
    const std::optional<Url> page = Url::parse(page_url);
    if (!page) return PageOrigin::remote(std::string(page_url));
    if (on_content_origin(*page) || page->same_origin(frontend)) return PageOrigin::local();
    return PageOrigin::remote(page->str());
}

}  // namespace velmora::manifest
