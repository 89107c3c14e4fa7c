#pragma once
// The media type of a Content-Type header: type "/" subtype, then optional ";" parameters
// (RFC 7231, section 3.1.1.1).
#include <optional>
#include <string>
#include <string_view>

namespace velmora::bridge {

struct MediaType {
    std::string type;     // lower case
    std::string subtype;  // lower case
    bool has_parameters = false;

    bool is(std::string_view wanted_type, std::string_view wanted_subtype) const {
        return !has_parameters && type == wanted_type && subtype == wanted_subtype;
    }
};

std::optional<MediaType> parse_media_type(std::string_view text);

}  // namespace velmora::bridge
