#pragma once
// Script texts that the native side evaluates in the page to hand it a value.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora::bridge {

// Calls the page callback `id` with the JSON value `json_text`. Large objects and arrays are
// passed as a string to JSON.parse, which the page's engine reads faster than a literal.
std::string callback_script(std::uint32_t id, std::string_view json_text);

// Runs `script` only in a document whose bridge object holds the token `document`. The check
// is a strict comparison written in the script itself, so a document without the token runs
// none of `script`, whatever it has done to its built-ins. An empty token matches no document.
std::string document_guarded_script(std::string_view document, std::string_view script);

// Reports a malformed message in the page's console.
std::string console_error_script(std::string_view text);

// Bytes as a JSON array of numbers, "[1,2,3]".
std::string byte_array_json(std::span<const std::uint8_t> bytes);

// A JSON string literal; bytes that are not UTF-8 become U+FFFD instead of failing.
std::string json_string_literal(std::string_view text);

}  // namespace velmora::bridge
