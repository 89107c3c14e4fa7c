#pragma once
// How much a page can make the bridge take in, and how input is quoted back in texts that
// reach the page or the log.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::bridge {

// An endpoint body or a posted message above this is refused before it is parsed. Large enough
// for every honest call (raw bytes of tens of MiB, or their JSON array form over the message
// channel), small enough that a page cannot make the process hold hundreds of MiB per call.
inline constexpr std::size_t k_max_request_bytes = 64 * 1024 * 1024;

// JSON at or above this size is parsed on a worker thread: parsing a few MiB on the event loop
// would stall the window.
inline constexpr std::size_t k_loop_parse_bytes = 1024 * 1024;

// Command names are quoted in refusals; no honest command name comes close to this.
inline constexpr std::size_t k_max_command_bytes = 1024;

// Input quoted in an error text is cut to this many bytes.
inline constexpr std::size_t k_quoted_input_bytes = 256;

// The invoke key header of a refused request is logged with this many bytes at most.
inline constexpr std::size_t k_logged_key_bytes = 16;

// `text` as it is when it has at most `limit` bytes; otherwise its first `limit` bytes (never
// cutting a UTF-8 sequence) followed by "... (N bytes)".
std::string bounded(std::string_view text, std::size_t limit = k_quoted_input_bytes);

}  // namespace velmora::bridge
