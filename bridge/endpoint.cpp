#include "bridge/endpoint.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/header_fields.hpp"
#include "bridge/input_limits.hpp"
#include "bridge/json_scan.hpp"
#include "bridge/json_text.hpp"
#include "bridge/media_type.hpp"
#include "support/result.hpp"
#include "support/url.hpp"

namespace velmora::bridge {
namespace {

constexpr std::string_view k_octet_stream = "application/octet-stream";
constexpr std::string_view k_json_type = "application/json";
constexpr std::string_view k_text_type = "text/plain";

std::string body_too_large() {
    return "the request body is larger than the limit of " + std::to_string(k_max_request_bytes) +
           " bytes";
}

Bytes to_bytes(std::string_view text) {
    // Copied from bytes of the vector's own type, which is one memmove; copied from the chars,
    // it would be a loop over single bytes, which a large reply feels.
    const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
    return Bytes(first, first + text.size());
}

// Without these headers a page of another origin than the endpoint could not read the answer. The
// second one is needed because browsers hide custom response headers from scripts unless they are
// exposed.
void add_access_control(HttpResponse& response) {
    response.headers.push_back({"Access-Control-Allow-Origin", "*"});
    response.headers.push_back({"Access-Control-Expose-Headers", std::string(k_response_header)});
}

HttpResponse text_response(int status, std::string_view text) {
    HttpResponse response{status, {{"Content-Type", std::string(k_text_type)}}, to_bytes(text)};
    add_access_control(response);
    return response;
}

// The path of an absolute URL ("ipc://localhost/greet?x" gives "/greet"); a bare path is
// taken as it is.
std::string_view uri_path(std::string_view uri) {
    if (const auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
        uri.remove_prefix(scheme_end + 3);
        const auto path_start = uri.find_first_of("/?#");
        uri.remove_prefix(path_start == std::string_view::npos ? uri.size() : path_start);
    }
    return uri.substr(0, uri.find_first_of("?#"));
}

// Returns 0 to 15, or -1 for a character that is no hex digit, which percent_decode tests for.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" that is not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Two more characters must exist, so "%4" at the end of the text is copied unchanged.
        // "%2F" gives 2 * 16 + 15 = 47, which is "/". Decoded output is not read again: "%2541"
        // becomes "%41", not "A".
        if (text[at] == '%' && at + 2 < text.size()) {
            const int high = hex_value(text[at + 1]);
            const int low = hex_value(text[at + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                at += 2;
                continue;
            }
        }
        bytes.push_back(text[at]);
    }
    return bytes;
}

// Replaces every maximal ill-formed subsequence with U+FFFD, as the Unicode standard
// recommends.
std::string utf8_lossy(std::string_view text) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            result.push_back(static_cast<char>(lead));
            ++at;
            continue;
        }
        const Utf8Lead sequence = utf8_lead(lead);
        const std::size_t length = sequence.length;
        // Counts the bytes of the sequence that are well formed so far, the lead included; 0 means
        // that the lead byte itself can start nothing.
        std::size_t valid = length == 0 ? 0 : 1;
        while (valid > 0 && valid < length && at + valid < text.size()) {
            const auto next = static_cast<unsigned char>(text[at + valid]);
            // Only the second byte has a range that depends on the lead; later ones are plain
            // continuation bytes, 0x80 to 0xBF.
            const unsigned char low = valid == 1 ? sequence.second_low : 0x80;
            const unsigned char high = valid == 1 ? sequence.second_high : 0xBF;
            if (next < low || next > high) break;
            ++valid;
        }
        if (length != 0 && valid == length) {
            result.append(text.substr(at, length));
            at += length;
        } else {
            result.append(replacement);
            // Skips just the bytes that were accepted, so the one that broke the sequence is
            // looked at again as a possible lead. For E2 82 41, valid stops at 2: one U+FFFD is
            // written and the next round reads 41 as "A". A bad lead still advances by 1, or the
            // loop would not end.
            at += valid == 0 ? 1 : valid;
        }
    }
    return result;
}

}  // namespace

HttpResponse endpoint_refusal(std::string_view text) {
    return text_response(500, text);
}

HttpResponse webview_gone_refusal() {
    return text_response(500, "failed to acquire webview reference");
}

Result<Json> parse_json_body(const Bytes& body) {
    // A command called without a body thus sees an object with no members instead of a parse
    // error.
    if (body.empty()) return Json::object();
    try {
        return Json::parse(body.begin(), body.end());
    } catch (const Json::exception& parse_failure) {
        return fail(bounded(parse_failure.what()));
    }
}

Status read_deferred_json_body(Body& body, bool keep_text) {
    // The body must hold Bytes on entry; std::get throws for any other alternative.
    const Bytes& bytes = std::get<Bytes>(body);
    if (keep_text) {
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The parser skips a byte order mark; the page's JSON.parse would not.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        if (!text.empty() && is_json_text(text)) {
            // The view points into the bytes that emplace destroys, so the text is copied into a
            // temporary first.
            body.emplace<JsonText>(JsonText{std::string(text)});
            return Ok{};
        }
    }
    // Also reached with keep_text when the text is not JSON; parsing then produces the error text
    // for the page.
    Result<Json> parsed = parse_json_body(bytes);
    if (!parsed) return Failure{parsed.error()};
    body.emplace<Json>(std::move(parsed).value());
    return Ok{};
}

namespace {

// Tells three failures apart for the page: header absent, value with unprintable bytes, value that
// is not a decimal 32-bit number. An empty value passes the second check and fails the third.
Result<std::uint32_t> read_identifier(const Headers& headers, std::string_view name,
                                      std::string_view role) {
    const Header* header = find_header(headers, name);
    if (!header) return fail("missing " + std::string(name) + " header");
    if (!is_printable_header_value(header->value)) {
        return fail("Shell " + std::string(role) + " header value must be a string");
    }
    const auto value = parse_decimal_u32(header->value);
    if (!value)
        return fail("Shell " + std::string(role) + " header value must be a numeric string");
    return *value;
}

// Decoding steps after the method and web view checks, in their fixed order. A JSON body of
// k_loop_parse_bytes or more is left unparsed (`deferred`) for a worker thread.
Result<Request> decode_post(HttpRequest& http, std::string webview_label, bool& deferred) {
    if (http.body.size() > k_max_request_bytes) return fail(body_too_large());
    Request request;
    std::string_view path = uri_path(http.uri);
    if (!path.empty()) path.remove_prefix(1);
    request.command = utf8_lossy(percent_decode(path));

    std::string_view content_type = k_octet_stream;
    std::optional<MediaType> media;
    if (const Header* header = find_header(http.headers, "Content-Type");
        header && is_printable_header_value(header->value)) {
        media = parse_media_type(header->value);
        if (!media) return fail("unknown content type");
        content_type = header->value;
    }

    const Header* key = find_header(http.headers, k_invoke_key_header);
    if (!key) return fail("missing " + std::string(k_invoke_key_header) + " header");
    if (!is_printable_header_value(key->value)) {
        return fail("Shell invoke key header value must be a string");
    }
    // Two keys would leave it to chance which one the comparison sees.
    if (count_headers(http.headers, k_invoke_key_header) > 1) {
        return fail("more than one " + std::string(k_invoke_key_header) + " header");
    }

    const Header* origin = find_header(http.headers, "Origin");
    if (!origin) return fail("missing Origin header");
    if (!is_printable_header_value(origin->value)) {
        return fail("Origin header value must be a string");
    }
    if (!Url::parse(origin->value)) return fail("Origin header is not a valid URL");

    auto callback = read_identifier(http.headers, k_callback_header, "callback");
    if (!callback) return fail(callback.error());
    auto error = read_identifier(http.headers, k_error_header, "error");
    if (!error) return fail(error.error());

    if (!media || media->is("application", "octet-stream")) {
        request.body = std::move(http.body);
    } else if (media->is("application", "json")) {
        if (http.body.size() >= k_loop_parse_bytes) {
            deferred = true;
            request.body = std::move(http.body);
        } else {
            auto parsed = parse_json_body(http.body);
            if (!parsed) return fail(parsed.error());
            request.body = std::move(parsed).value();
        }
    } else {
        return fail("content type " + bounded(content_type) + " is not implemented");
    }

    request.callback = *callback;
    request.error = *error;
    request.invoke_key = key->value;
    request.url = origin->value;
    request.webview_label = std::move(webview_label);
    // The header values above are copied out before the headers move along.
    request.headers = std::move(http.headers);
    return request;
}

}  // namespace

EndpointDecoding decode_endpoint_request(HttpRequest request, WebViewState webview,
                                         std::string webview_label) {
    if (request.method == "OPTIONS") {
        HttpResponse response{200, {{"Access-Control-Allow-Headers", "*"}}, {}};
        add_access_control(response);
        return response;
    }
    if (request.method != "POST") return text_response(405, "only POST and OPTIONS are allowed");
    if (webview == WebViewState::Gone) return webview_gone_refusal();
    bool deferred = false;
    auto decoded = decode_post(request, std::move(webview_label), deferred);
    if (!decoded) return text_response(500, decoded.error());
    if (deferred) return DeferredJsonBody{std::move(decoded).value()};
    return std::move(decoded).value();
}

HttpResponse encode_endpoint_reply(Reply reply) {
    HttpResponse response;
    response.status = 200;
    switch (reply.kind) {
        case Reply::Kind::JsonSuccess:
            response.body = to_bytes(reply.json);
            response.headers = {{"Content-Type", std::string(k_json_type)},
                                {std::string(k_response_header), "ok"}};
            break;
        case Reply::Kind::RawSuccess:
            response.body = std::move(reply.raw);
            response.headers = {{"Content-Type", std::string(k_octet_stream)},
                                {std::string(k_response_header), "ok"}};
            break;
        // A failed command also has status 200: the exchange itself worked, and the page learns of
        // the failure from the "error" value of the response header.
        case Reply::Kind::Failure:
            response.body = to_bytes(reply.json);
            response.headers = {{"Content-Type", std::string(k_json_type)},
                                {std::string(k_response_header), "error"}};
            break;
    }
    add_access_control(response);
    return response;
}

}  // namespace velmora::bridge
