#pragma once
// The values that travel through the bridge: one request from the page and its one reply.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/json_writer.hpp"

namespace velmora::bridge {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};
using Headers = std::vector<Header>;

// JSON as text, checked to be JSON where it came from a page.
struct JsonText {
    std::string text;
};

// Arguments of a call: JSON, or raw bytes sent as application/octet-stream. Large JSON
// arguments of a command that hands them on unread arrive as JsonText (see
// Router::keep_json_text).
using Body = std::variant<Json, Bytes, JsonText>;

struct Request {
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    std::string url;  // the calling page's address (Origin header, or the poster's address)
    Body body = Json::object();
    Headers headers;
    std::string invoke_key;
    std::string webview_label;
};

struct Reply {
    enum class Kind { JsonSuccess, RawSuccess, Failure };
    Kind kind = Kind::JsonSuccess;
    std::string
        json;   // Kind::JsonSuccess: the reply; Kind::Failure: the failure value, as JSON text
    Bytes raw;  // Kind::RawSuccess

    static Reply success(const Json& value) { return {Kind::JsonSuccess, dump(value), {}}; }
    static Reply success_json_text(std::string text) {
        return {Kind::JsonSuccess, std::move(text), {}};
    }
    static Reply success_raw(Bytes bytes) { return {Kind::RawSuccess, {}, std::move(bytes)}; }
    static Reply failure(const Json& value) { return {Kind::Failure, dump(value), {}}; }
    // The usual failure: a JSON string holding an error text.
    static Reply error(const std::string& text) { return failure(Json(text)); }

    // Text that is not UTF-8 (a file name, say) is written with U+FFFD instead of throwing.
    static std::string dump(const Json& value) { return write_json(value); }
};

// Answers one request exactly once. It may be used from any thread; using it consumes it.
// Delivery back to the page always happens on the event-loop thread (the transport's job).
class Responder {
  public:
    using Deliver = std::function<void(Reply)>;

    Responder() = default;
    explicit Responder(Deliver deliver) : m_deliver(std::move(deliver)) {}
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&&) noexcept = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_deliver); }

    void reply(Reply reply) {
        if (!m_deliver) return;
        auto deliver = std::move(m_deliver);
        m_deliver = nullptr;
        deliver(std::move(reply));
    }
    void resolve(const Json& value) { reply(Reply::success(value)); }
    void resolve_raw(Bytes bytes) { reply(Reply::success_raw(std::move(bytes))); }
    void reject(const std::string& text) { reply(Reply::error(text)); }

  private:
    Deliver m_deliver;
};

}  // namespace velmora::bridge
