// Classifying the calling page and matching the call against the access tables: the compiled-in
// ones and a set that uses remote entries, denials and label patterns. Input: page address,
// command, window label, web view label, one per line.
// The compiled-in set never admits a remote page or a window other than main; which pages are
// the front end's own is decided a second time with the other URL parser of this tree.
#include <cstdint>
#include <optional>

#include "manifest/permissions/access_match.hpp"
#include "manifest/permissions/content_origin.hpp"
#include "manifest/permissions/grant.hpp"
#include "manifest/permissions/permission_manifest.hpp"
#include "tests/fuzz/fuzz_input.hpp"
#include "tests/unit/support/rfc3986_url.hpp"

namespace {

using namespace velmora::manifest;

AccessTables compiled_tables() {
    auto tables = expand_grant(compiled_manifests(), build_time_grant());
    if (!tables) __builtin_trap();
    return std::move(tables).value();
}

AccessTables patterned_tables() {
    AccessTables tables;
    const AccessEntry local_main{std::nullopt, {"main"}, {}, EntryOrigin{}};
    const AccessEntry remote_docs{
        std::uint64_t{7}, {"win-*"}, {"doc-?"}, {EntryOrigin::Kind::Remote, "https://*.example/*"}};
    tables.allowed["plugin:x|both"] = {local_main, remote_docs};
    tables.allowed["plugin:x|banned"] = {local_main, remote_docs};
    tables.denied["plugin:x|banned"] = {};
    return tables;
}

// Whether the Windows build's parser reads the address as one of the front end's own pages:
// http://127.0.0.1:47800 (the front end the tables were built for) or the shell's content
// origin.
bool independently_local(std::string_view page) {
    const auto url = velmora::testing::rfc3986_parse(page);
    if (!url) return false;
    if (url->scheme == k_content_scheme && url->host == k_content_host) return true;
    return url->scheme == "http" && url->host == "127.0.0.1" && url->port.value_or(80) == 47800;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const AccessTables compiled = compiled_tables();
    static const AccessTables patterned = patterned_tables();
    static const velmora::Url frontend = *velmora::Url::parse("http://127.0.0.1:47800/");

    velmora::fuzz::Lines lines(data, size);
    const std::string_view page = lines.next();
    const std::string_view command = lines.next();
    const std::string_view window = lines.next();
    const std::string_view webview = lines.next();

    const PageOrigin origin = classify_page(page, frontend);
    for (const AccessTables* tables : {&compiled, &patterned}) {
        const auto granted = access_for_call(*tables, command, window, webview, origin);
        // A denied command stays refused, and an admitted call names the entries that admit it.
        if (granted && tables->denied.count(std::string(command)) != 0) __builtin_trap();
        if (granted && granted->empty()) __builtin_trap();
    }
    // The compiled-in set speaks for the front end's own pages in the main window alone.
    if (access_for_call(compiled, command, window, webview, origin) &&
        (origin.kind != PageOrigin::Kind::Local || !independently_local(page) || window != "main"))
        __builtin_trap();
    return 0;
}
