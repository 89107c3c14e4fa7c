// The bridge endpoint's request decoding, fed whole requests as a page could send them.
// Input: method, address, then "name: value" header lines up to an empty line, then the body.
// A decoded request carries exactly the value of the one invoke-key header, found here
// independently of the decoder; a request with two such headers is refused.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "bridge/endpoint.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::bridge;
    velmora::fuzz::Lines lines(data, size);
    HttpRequest request;
    request.method = lines.next();
    request.uri = lines.next();
    for (std::string_view line = lines.next(); !line.empty(); line = lines.next()) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            request.headers.push_back({std::string(line), ""});
            continue;
        }
        std::string_view value = line.substr(colon + 1);
        if (value.starts_with(' ')) value.remove_prefix(1);
        request.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    const std::string_view body = lines.rest();
    request.body.assign(body.begin(), body.end());

    std::optional<std::string> key_header;
    int key_headers = 0;
    for (const Header& header : request.headers) {
        std::string name = header.name;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "shell-invoke-key") {
            key_header = header.value;
            ++key_headers;
        }
    }

    const bool preflight = request.method == "OPTIONS";
    const auto webview = size % 2 == 0 ? WebViewState::Present : WebViewState::Gone;
    const EndpointDecoding decoded = decode_endpoint_request(std::move(request), webview, "main");
    if (const auto* response = std::get_if<HttpResponse>(&decoded)) {
        // The preflight is answered; a refusal is an error status with the text that explains it.
        if (preflight) {
            if (response->status != 200) __builtin_trap();
        } else if (response->status < 400 || response->status > 599 || response->body.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const Request& accepted = std::holds_alternative<Request>(decoded)
                                  ? std::get<Request>(decoded)
                                  : std::get<DeferredJsonBody>(decoded).request;
    if (key_headers != 1 || accepted.invoke_key != *key_header) __builtin_trap();
    return 0;
}
