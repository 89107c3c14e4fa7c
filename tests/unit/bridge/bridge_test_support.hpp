#pragma once
// Small helpers shared by the bridge transport tests.
#include <optional>
#include <string>
#include <string_view>

#include "bridge/http.hpp"
#include "bridge/message.hpp"

namespace velmora::bridge::testing {

inline Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
inline std::string text_of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A JSON array holding one string, exactly `size` bytes long (size >= 4).
inline std::string json_array_of_size(std::size_t size, char fill = 'a') {
    return "[\"" + std::string(size - 4, fill) + "\"]";
}

inline std::optional<std::string> header_value(const HttpResponse& response,
                                               const std::string& name) {
    for (const Header& header : response.headers) {
        if (header.name == name) return header.value;
    }
    return std::nullopt;
}

// A bridge endpoint request as the page sends it for `greet`.
inline HttpRequest greet_request(std::string key = "the-key") {
    return {"POST",
            "ipc://localhost/greet",
            {{"Content-Type", "application/json"},
             {"Shell-Invoke-Key", std::move(key)},
             {"Origin", "http://127.0.0.1:47800"},
             {"Shell-Callback", "11"},
             {"Shell-Error", "12"},
             {"X-Extra", "kept"}},
            bytes_of(R"({"name":"Ada"})")};
}

}  // namespace velmora::bridge::testing
