#include "manifest/permissions/page_origin.hpp"

#include "manifest/permissions/content_origin.hpp"

namespace velmora::manifest {
namespace {

bool on_content_origin(const Url& page) {
    if (page.host() != k_content_host) return false;
    const std::string& scheme = page.scheme();
    return scheme == "http" || scheme == "https" || scheme == k_content_scheme;
}

}  // namespace

PageOrigin classify_page(std::string_view page_url, const Url& frontend) {
    const std::optional<Url> page = Url::parse(page_url);
    if (!page) return PageOrigin::remote(std::string(page_url));
    if (on_content_origin(*page) || page->same_origin(frontend)) return PageOrigin::local();
    return PageOrigin::remote(page->str());
}

}  // namespace velmora::manifest
