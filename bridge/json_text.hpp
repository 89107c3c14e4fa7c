#pragma once
// Checks that a text is JSON without building a document, so that arguments a command only
// hands on (an echo, say) need no parsing into values and no writing back.
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::bridge {

// Whether `text` is exactly one JSON value with optional white space around it, accepting what
// the bridge's JSON parser accepts: strict RFC 8259 grammar, well-formed UTF-8, escapes whose
// surrogates come in pairs, and numbers that fit a double once rounded (a number too large for
// one is refused, one too small to tell from zero is not). Stricter than the parser in two ways:
// a leading byte order mark is not skipped, and a NUL byte after the value is not taken as the
// end of the text.
bool is_json_text(std::string_view text);

// One member of a JSON object, both parts as they stand in the text: the name with its quotes
// (and any escapes in it), the value from its first character to its last.
struct JsonMember {
    std::string_view name;
    std::string_view value;
};

// The members of `text` in their order, repeated names included, when `text` is one JSON object
// by the rules of is_json_text; nothing otherwise.
std::optional<std::vector<JsonMember>> json_object_members(std::string_view text);

}  // namespace velmora::bridge
