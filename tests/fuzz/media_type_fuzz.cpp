// The Content-Type header of a bridge request.
#include <cstdint>
#include <string_view>

#include "bridge/media_type.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto media = velmora::bridge::parse_media_type(text);
    if (!media) return 0;
    // A parsed type has both names, in lower case, and they came from the text.
    if (media->type.empty() || media->subtype.empty()) __builtin_trap();
    for (const std::string* name : {&media->type, &media->subtype}) {
        for (const char c : *name) {
            if (c >= 'A' && c <= 'Z') __builtin_trap();
        }
    }
    if (media->type.size() + media->subtype.size() + 1 > text.size()) __builtin_trap();
    return 0;
}
