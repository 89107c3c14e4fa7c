// A message posted through the web view's message channel. Input: the page address, then the
// message text.
#include <cstdint>

#include "bridge/post_message.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::fuzz::Lines lines(data, size);
    const std::string page_url(lines.next());
    auto parsed = velmora::bridge::parse_post_message(lines.rest(), page_url, "main");
    if (!parsed && parsed.error().empty()) __builtin_trap();  // a refusal always explains itself
    return 0;
}
