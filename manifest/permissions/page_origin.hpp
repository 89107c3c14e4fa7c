#pragma once
// Where a calling page lies: on the application's own origin (local) or anywhere else (remote).
#include <string>
#include <string_view>

#include "support/url.hpp"

namespace velmora::manifest {

struct PageOrigin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    std::string url;  // Remote only: the page's address

    static PageOrigin local() { return {Kind::Local, {}}; }
    static PageOrigin remote(std::string url) { return {Kind::Remote, std::move(url)}; }
    bool operator==(const PageOrigin&) const = default;
};

// A page is local when its scheme, host and port are the front end's (after normalisation, so a
// default port counts as none), or when it lies on the shell's own content origin. Path, query
// and fragment play no part. An address that does not parse is remote.
PageOrigin classify_page(std::string_view page_url, const Url& frontend);

}  // namespace velmora::manifest
