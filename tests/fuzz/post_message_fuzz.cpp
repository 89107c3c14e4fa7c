// A message posted through the web view's message channel. Input: the page address, then the
// message text. Where an independent parse of the text finds each of the key and the payload
// once at the top level, an accepted message carries exactly those: the key is never taken from
// inside the payload, and the payload is the page's own.
#include <cstdint>
#include <string>

#include "bridge/post_message.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

using velmora::bridge::Json;

// The message as nlohmann reads it, or nothing when it is not an object or when the key or the
// payload appears more than once at the top level (which member a reader takes is then a choice).
std::optional<Json> independent_parse(std::string_view text) {
    int keys = 0, payloads = 0;
    Json::parser_callback_t count = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && depth == 1) {
            if (parsed == "__SHELL_INVOKE_KEY__") ++keys;
            if (parsed == "payload") ++payloads;
        }
        return true;
    };
    Json document = Json::parse(text, count, false);
    if (document.is_discarded() || !document.is_object() || keys != 1 || payloads != 1)
        return std::nullopt;
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::fuzz::Lines lines(data, size);
    const std::string page_url(lines.next());
    auto parsed = velmora::bridge::parse_post_message(lines.rest(), page_url, "main");
    if (!parsed) {
        if (parsed.error().empty()) __builtin_trap();  // a refusal always explains itself
        return 0;
    }
    const auto document = independent_parse(lines.rest());
    if (!document) return 0;
    const velmora::bridge::Request& request = parsed.value().request;
    const Json& key = (*document)["__SHELL_INVOKE_KEY__"];
    if (!key.is_string() || request.invoke_key != key.get_ref<const std::string&>())
        __builtin_trap();
    const auto* payload = std::get_if<Json>(&request.body);
    if (!payload || *payload != (*document)["payload"]) __builtin_trap();
    return 0;
}
