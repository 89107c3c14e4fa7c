#pragma once
// The JSON text of a value, compact, with invalid UTF-8 in strings written as U+FFFD: the same
// text as nlohmann's dump(-1, ' ', false, error_handler_t::replace), written faster. Replies
// are written on the event-loop thread, where a large one holds the window.
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

std::string write_json(const nlohmann::json& value);
// Appends the same text to `out`.
void append_json(std::string& out, const nlohmann::json& value);

}  // namespace velmora::bridge
