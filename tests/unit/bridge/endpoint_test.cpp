/*
 * Checks both directions of the endpoint: an HTTP request is decoded into a Request or into a
 * finished HttpResponse that reports why it failed, and a Reply is encoded into an HttpResponse.
 * Most decoding tests start from the valid greet request, change one or more parts of it and look
 * at which side of the result comes back. Failures found while decoding are plain text with their
 * own status. A command's own failure instead travels as status 200 with a Shell-Response header
 * of `error`.
 */
#include "bridge/endpoint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "tests/unit/bridge/bridge_test_support.hpp"

namespace velmora::bridge {
namespace {

using testing::bytes_of;
using testing::greet_request;
using testing::header_value;
using testing::text_of;

// Replaces the value of the first header with exactly this spelling, and appends only if there is
// none. Changing a value therefore does not create a duplicate header, which for the key is an
// error of its own.
void set_header(HttpRequest& request, const std::string& name, const std::string& value) {
    for (Header& header : request.headers) {
        if (header.name == name) {
            header.value = value;
            return;
        }
    }
    request.headers.push_back({name, value});
}

// Compares names exactly, so a header spelled in another case would stay.
void remove_header(HttpRequest& request, const std::string& name) {
    std::erase_if(request.headers, [&](const Header& header) { return header.name == name; });
}

// Takes the request by value, so a caller that passes a named request keeps it unchanged for later
// comparison.
EndpointDecoding decode(HttpRequest request, WebViewState webview = WebViewState::Present) {
    return decode_endpoint_request(std::move(request), webview, "main");
}

// Failures need these headers as much as successes do. A browser hides a cross-origin response
// from the page without the first, and hides the Shell-Response header without the second.
void expect_access_control(const HttpResponse& response) {
    EXPECT_EQ(header_value(response, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header_value(response, "Access-Control-Expose-Headers"), "Shell-Response");
}

// Shell-Response must be absent here, which tells a request that could not be decoded from a
// command that ran and failed. The ASSERT leaves only this helper; the calling test goes on.
void expect_text_failure(const EndpointDecoding& decoded, int status, const std::string& text) {
    const auto* response = std::get_if<HttpResponse>(&decoded);
    ASSERT_NE(response, nullptr) << "expected the failure " << text;
    EXPECT_EQ(response->status, status);
    EXPECT_EQ(text_of(response->body), text);
    EXPECT_EQ(header_value(*response, "Content-Type"), "text/plain");
    EXPECT_EQ(header_value(*response, "Shell-Response"), std::nullopt);
    expect_access_control(*response);
}

TEST(EndpointDecoding, DecodesAGreetRequest) {
    const HttpRequest original = greet_request();
    const auto decoded = decode(original);
    const auto* request = std::get_if<Request>(&decoded);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->command, "greet");
    EXPECT_EQ(request->callback, 11U);
    EXPECT_EQ(request->error, 12U);
    EXPECT_EQ(request->url, "http://127.0.0.1:47800");
    EXPECT_EQ(request->invoke_key, "the-key");
    EXPECT_EQ(request->webview_label, "main");
    EXPECT_EQ(std::get<Json>(request->body), Json({{"name", "Ada"}}));
    // The headers are passed on whole, with the ones already decoded into fields and the unrelated
    // X-Extra among them.
    EXPECT_EQ(request->headers, original.headers);
}

TEST(EndpointDecoding, AnswersMethodsAndAMissingWebViewFirst) {
    HttpRequest options = greet_request();
    options.method = "OPTIONS";
    // The web view is gone and the preflight still gets 200, which shows that OPTIONS is answered
    // before the web view is looked at.
    const auto preflight = decode(options, WebViewState::Gone);
    const auto& response = std::get<HttpResponse>(preflight);
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(header_value(response, "Access-Control-Allow-Headers"), "*");
    expect_access_control(response);

    // Lower-case `post` is refused because method names are case-sensitive. With the web view gone
    // as well, 405 rather than 500 shows that the method is checked first.
    for (const char* method : {"GET", "PUT", "post"}) {
        HttpRequest other = greet_request();
        other.method = method;
        expect_text_failure(decode(other, WebViewState::Gone), 405,
                            "only POST and OPTIONS are allowed");
    }
    expect_text_failure(decode(greet_request(), WebViewState::Gone), 500,
                        "failed to acquire webview reference");
}

// One change to the valid request and the failure text that must result from it.
struct FailureCase {
    const char* what;
    std::function<void(HttpRequest&)> change;
    std::string text;
};

// Rows with several faults at once fix the order of the checks: a content type that cannot be
// parsed, then the key, Origin, the callback and the error identifier. The row without key, Origin
// and identifiers, for example, must name the key only.
TEST(EndpointDecoding, ReportsTheFirstFailingRuleInOrder) {
    // The helpers return lambdas that hold copies of the names and values, as these run in the
    // loop below, long after the helper's arguments are gone.
    const auto without = [](std::vector<std::string> names) {
        return [names](HttpRequest& request) {
            for (const std::string& name : names) remove_header(request, name);
        };
    };
    const auto with = [](const char* name, std::string value) {
        return [name, value](HttpRequest& request) { set_header(request, name, value); };
    };
    // Appends without looking for an existing header, unlike `with`, so that the request really
    // carries two.
    const auto also = [](const char* name, std::string value) {
        return [name, value](HttpRequest& request) { request.headers.push_back({name, value}); };
    };
    // Used for the callback only; the error identifier has its own wording, which lets the row
    // with both numbers bad show which one was read first.
    const std::string bad_number = "Shell callback header value must be a numeric string";
    const std::vector<FailureCase> cases = {
        {"unparseable content type before all else",
         [](HttpRequest& r) {
             // `json` has no slash and so is no media type. The key is removed as well, to show
             // that this fault is reported ahead of the missing key.
             set_header(r, "Content-Type", "json");
             remove_header(r, "Shell-Invoke-Key");
         },
         "unknown content type"},
        {"content type with an empty parameter", with("Content-Type", "application/json;"),
         "unknown content type"},
        {"no key, no Origin, no identifiers",
         without({"Shell-Invoke-Key", "Origin", "Shell-Callback", "Shell-Error"}),
         "missing Shell-Invoke-Key header"},
        {"key not printable", with("Shell-Invoke-Key", "k\x01"),
         "Shell invoke key header value must be a string"},
        {"the same key twice", also("Shell-Invoke-Key", "the-key"),
         "more than one Shell-Invoke-Key header"},
        {"a second key, its name in lower case", also("shell-invoke-key", "other"),
         "more than one Shell-Invoke-Key header"},
        {"a second key that is empty", also("SHELL-INVOKE-KEY", ""),
         "more than one Shell-Invoke-Key header"},
        {"no Origin, no identifiers", without({"Origin", "Shell-Callback", "Shell-Error"}),
         "missing Origin header"},
        {"Origin not printable", with("Origin", "http://h\x7f"),
         "Origin header value must be a string"},
        {"Origin not absolute", with("Origin", "/relative"), "Origin header is not a valid URL"},
        {"opaque Origin", with("Origin", "null"), "Origin header is not a valid URL"},
        {"no callback, no error", without({"Shell-Callback", "Shell-Error"}),
         "missing Shell-Callback header"},
        {"callback not printable", with("Shell-Callback", "7\xC3\xA9"),
         "Shell callback header value must be a string"},
        {"callback -7", with("Shell-Callback", "-7"), bad_number},
        {"callback 7a", with("Shell-Callback", "7a"), bad_number},
        {"callback 2^32", with("Shell-Callback", "4294967296"), bad_number},
        {"callback empty", with("Shell-Callback", ""), bad_number},
        {"callback lone plus", with("Shell-Callback", "+"), bad_number},
        {"callback ++7", with("Shell-Callback", "++7"), bad_number},
        {"callback with a space", with("Shell-Callback", " 7"), bad_number},
        {"callback and error both bad",
         [](HttpRequest& r) {
             set_header(r, "Shell-Callback", "x");
             set_header(r, "Shell-Error", "y");
         },
         bad_number},
        {"no error", without({"Shell-Error"}), "missing Shell-Error header"},
        {"error not printable", with("Shell-Error", "\x80"),
         "Shell error header value must be a string"},
        {"error 1e3", with("Shell-Error", "1e3"),
         "Shell error header value must be a numeric string"},
        {"JSON with a charset", with("Content-Type", "application/json; charset=utf-8"),
         "content type application/json; charset=utf-8 is not implemented"},
        {"text body", with("Content-Type", "text/plain"),
         "content type text/plain is not implemented"},
    };
    for (const FailureCase& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case starts from a fresh request, so one case's change cannot leak into the next.
        HttpRequest request = greet_request();
        test.change(request);
        expect_text_failure(decode(std::move(request)), 500, test.text);
    }
}

TEST(EndpointDecoding, ReportsTheJsonReadersText) {
    HttpRequest request = greet_request();
    request.body = bytes_of("{\"name\":");
    // The expected text is taken from the JSON library itself by parsing the same broken input, so
    // the test does not depend on the library's wording. It does require that the endpoint passes
    // that text on unaltered.
    std::string reader_text;
    try {
        const Json never = Json::parse("{\"name\":");
        ADD_FAILURE() << never;
    } catch (const Json::exception& failure) {
        reader_text = failure.what();
    }
    // If the parse above did not throw, there is no text to compare with, so the test stops here.
    ASSERT_FALSE(reader_text.empty());
    expect_text_failure(decode(std::move(request)), 500, reader_text);
}

// The check receives the decoded request and tests only the field that the change affects.
struct SuccessCase {
    const char* what;
    std::function<void(HttpRequest&)> change;
    std::function<void(const Request&)> check;
};

TEST(EndpointDecoding, AcceptsTheRulesEdges) {
    // Some rows need tracing. In `100%25%zz%4`, `%25` becomes a percent sign, while `%zz` is not
    // hexadecimal and `%4` is one digit short, so both stay and the command is `100%%zz%4`. The
    // identifier 4294967295 is 2^32 - 1, the largest that fits; one more is refused in the failure
    // cases.
    const std::vector<SuccessCase> cases = {
        {"+7 is 7", [](HttpRequest& r) { set_header(r, "Shell-Callback", "+7"); },
         [](const Request& r) { EXPECT_EQ(r.callback, 7U); }},
        {"largest identifier", [](HttpRequest& r) { set_header(r, "Shell-Error", "4294967295"); },
         [](const Request& r) { EXPECT_EQ(r.error, 4294967295U); }},
        {"leading zeros", [](HttpRequest& r) { set_header(r, "Shell-Error", "007"); },
         [](const Request& r) { EXPECT_EQ(r.error, 7U); }},
        {"tab is printable", [](HttpRequest& r) { set_header(r, "Shell-Invoke-Key", "a\tb"); },
         [](const Request& r) { EXPECT_EQ(r.invoke_key, "a\tb"); }},
        {"header names in any case",
         [](HttpRequest& r) {
             // Every name is lowered, so the key, Origin and both identifiers must all be found
             // regardless of case. Missing any of them would turn the request into a failure
             // before the callback is checked.
             for (Header& header : r.headers) {
                 std::transform(header.name.begin(), header.name.end(), header.name.begin(),
                                [](char c) { return static_cast<char>(std::tolower(c)); });
             }
         },
         [](const Request& r) { EXPECT_EQ(r.callback, 11U); }},
        {"empty JSON body is an empty object", [](HttpRequest& r) { r.body.clear(); },
         [](const Request& r) { EXPECT_EQ(std::get<Json>(r.body), Json::object()); }},
        {"media type case and spaces",
         [](HttpRequest& r) { set_header(r, "Content-Type", " Application/JSON "); },
         [](const Request& r) { EXPECT_EQ(std::get<Json>(r.body)["name"], "Ada"); }},
        {"no content type keeps raw bytes",
         [](HttpRequest& r) {
             // With no content type the body must not go through the JSON reader, which would
             // reject these bytes.
             remove_header(r, "Content-Type");
             r.body = Bytes{0, 1, 255};
         },
         [](const Request& r) {
             EXPECT_EQ(std::get<Bytes>(r.body), (Bytes{0, 1, 255}));
         }},
        {"octet-stream keeps raw bytes",
         [](HttpRequest& r) {
             set_header(r, "Content-Type", "application/octet-stream");
             // The text looks like a list of numbers but must come back as the same five
             // characters, not as three values.
             r.body = bytes_of("1,2,3");
         },
         [](const Request& r) { EXPECT_EQ(std::get<Bytes>(r.body), bytes_of("1,2,3")); }},
        {"unprintable content type counts as octet-stream",
         [](HttpRequest& r) { set_header(r, "Content-Type", "application/json\x01"); },
         [](const Request& r) { EXPECT_TRUE(std::holds_alternative<Bytes>(r.body)); }},
        {"plugin command percent-decoded",
         [](HttpRequest& r) { r.uri = "ipc://localhost/plugin%3Aopener%7Copen_url"; },
         [](const Request& r) { EXPECT_EQ(r.command, "plugin:opener|open_url"); }},
        {"bytes that are not UTF-8 become U+FFFD",
         [](HttpRequest& r) { r.uri = "ipc://localhost/a%FFb%E2%82c%F0%9F%98%80"; },
         [](const Request& r) {
             // `%FF` can never occur in UTF-8 and becomes one U+FFFD (EF BF BD). `%E2%82` starts a
             // three-byte character that `c` cuts short, and the two bytes together become one
             // U+FFFD, not two. The last four bytes form a complete character and are kept. The
             // literal is split because `b` and `c` are hexadecimal digits and would otherwise be
             // read as part of the `\xBD` escape before them.
             EXPECT_EQ(r.command,
                       "a\xEF\xBF\xBD"
                       "b\xEF\xBF\xBD"
                       "c\xF0\x9F\x98\x80");
         }},
        {"stray percent signs stay", [](HttpRequest& r) { r.uri = "ipc://localhost/100%25%zz%4"; },
         [](const Request& r) { EXPECT_EQ(r.command, "100%%zz%4"); }},
        {"query is not part of the command",
         [](HttpRequest& r) { r.uri = "ipc://localhost/greet?x=1"; },
         [](const Request& r) { EXPECT_EQ(r.command, "greet"); }},
        {"no path gives an empty command", [](HttpRequest& r) { r.uri = "ipc://localhost"; },
         [](const Request& r) { EXPECT_EQ(r.command, ""); }},
    };
    for (const SuccessCase& test : cases) {
        SCOPED_TRACE(test.what);
        HttpRequest request = greet_request();
        test.change(request);
        const auto decoded = decode(std::move(request));
        const auto* result = std::get_if<Request>(&decoded);
        if (!result) {
            // Prints the endpoint's own failure text, then moves on so that the remaining cases
            // still run.
            ADD_FAILURE() << text_of(std::get<HttpResponse>(decoded).body);
            continue;
        }
        test.check(*result);
    }
}

// The status is 200 for each kind, a failure included; the outcome is carried by Shell-Response
// alone. Failure texts are written as JSON strings, hence the quotes in the expected bodies, while
// raw bytes go out as they are.
TEST(EndpointReply, EncodesEachKind) {
    struct Case {
        Reply reply;
        // Holds the exact bytes expected. A string made from a literal ends at its first zero
        // byte, so a raw case containing one would need its length given.
        std::string body;
        std::string content_type;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {Reply::success(Json("Hello")), "\"Hello\"", "application/json", "ok"},
        {Reply::success_raw(Bytes{1, 2}), std::string("\x01\x02"), "application/octet-stream",
         "ok"},
        {Reply::error("Command x not found"), "\"Command x not found\"", "application/json",
         "error"},
        // A failure text that is not UTF-8 (a file name, say) is written, not thrown.
        {Reply::error("no file a\xff"), "\"no file a\xef\xbf\xbd\"", "application/json", "error"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        const HttpResponse response = encode_endpoint_reply(test.reply);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(text_of(response.body), test.body);
        EXPECT_EQ(header_value(response, "Content-Type"), test.content_type);
        EXPECT_EQ(header_value(response, "Shell-Response"), test.outcome);
        expect_access_control(response);
    }
}

}  // namespace
}  // namespace velmora::bridge
