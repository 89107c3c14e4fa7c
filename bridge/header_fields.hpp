#pragma once
// Reading HTTP header fields of a bridge request: lookup by name and the value rules that the
// endpoint and the commands apply. The bridge's own names are in protocol.hpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/message.hpp"
#include "bridge/protocol.hpp"

namespace velmora::bridge {

// The first header with this name; names compare without regard to ASCII case, as in HTTP.
const Header* find_header(const Headers& headers, std::string_view name);

// How many headers have this name, compared as find_header does.
std::size_t count_headers(const Headers& headers, std::string_view name);

// Only tab and printable ASCII (32 to 126).
bool is_printable_header_value(std::string_view value);

// A decimal unsigned 32-bit number: digits with one optional leading "+", nothing else.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

// HTTP field names are tokens; values hold tab, space, visible ASCII and bytes from 128 up.
bool is_http_token_char(char c);
bool is_http_token(std::string_view text);
bool is_valid_http_header_value(std::string_view value);

}  // namespace velmora::bridge
