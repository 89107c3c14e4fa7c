#include "bridge/bridge.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "bridge/callback_script.hpp"
#include "bridge/endpoint.hpp"
#include "bridge/input_limits.hpp"
#include "tests/unit/bridge/bridge_test_support.hpp"

namespace velmora::bridge {
namespace {

using testing::bytes_of;
using testing::greet_request;
using testing::header_value;
using testing::json_array_of_size;
using testing::text_of;

constexpr const char* k_key = "k-0123456789-secret";
// The token of the document that posts the test's messages.
constexpr const char* k_document = "document-a";

// A posted call's reply as it reaches the page: for the posting document alone.
std::string reply_script(std::uint32_t id, std::string_view json) {
    return document_guarded_script(k_document, callback_script(id, json));
}

// A bridge over a router with `greet` and a test plugin, and a fake window system that
// records what the bridge asks of it.
class BridgePipeline : public ::testing::Test {
  protected:
    BridgePipeline() {
        m_router.set_command_router([this](Invocation& call) {
            // Returning false leaves the call to the router, which then looks elsewhere or answers
            // that the command was not found.
            if (call.request.command != "greet") return false;
            ++m_calls;
            // std::get throws if the body is not a parsed document, so greet must be sent with
            // JSON here.
            call.responder.resolve("Hello, " +
                                   std::get<Json>(call.request.body)["name"].get<std::string>());
            return true;
        });
        m_router.register_plugin("test", [this](Invocation& call) {
            ++m_calls;
            m_granted = call.granted;
            const std::string_view name = split_command(call.request.command).command;
            if (name == "later") {
                // Keeping the responder leaves the call open after the handler returns; the test
                // answers it later, from a thread of its choice.
                m_pending.push_back(std::move(call.responder));
            } else if (name == "big") {
                // Large enough that the post-message transport does not put it in the callback
                // script but has the page fetch it.
                call.responder.reply(Reply::success_json_text(json_array_of_size(9000)));
            } else if (name == "bytes") {
                call.responder.resolve_raw(Bytes(2000, 3));
            } else if (name == "hand_on") {
                // Answers with the text it was given, or "parsed" for a document.
                const auto* text = std::get_if<JsonText>(&call.request.body);
                call.responder.reply(Reply::success_json_text(text ? text->text : "\"parsed\""));
            } else {
                return false;
            }
            return true;
        });
        BridgeServices services;
        // The bridge calls this from worker threads too, hence the lock. The tasks wait until
        // run_posted plays the part of the event loop.
        services.post = [this](std::function<void()> task) {
            const std::lock_guard lock(m_posted_mutex);
            m_posted.push_back(std::move(task));
        };
        services.evaluate = [this](const std::string& label, const std::string& script) {
            m_scripts.push_back(label + ": " + script);
        };
        // Records the number of responses already sent, which shows whether queued scripts ran
        // before or after a reply.
        services.evaluate_queued = [this] { m_queued_evaluated_at.push_back(m_responses.size()); };
        services.has_webview = [this](const std::string& label) {
            return m_webviews.contains(label);
        };
        services.diagnose = [this](std::string_view line) { m_diagnostics.emplace_back(line); };
        // Looks up m_admit at each call, so a test can replace the rule after the bridge has been
        // built.
        services.admit = [this](const Request& request) { return m_admit(request); };
        // Runs nothing by itself: a test that sends large input must run m_offloaded first and
        // run_posted after it, or the call never goes on.
        services.offload = [this](std::function<void()> task) {
            m_offloaded.push_back(std::move(task));
        };
        m_bridge = std::make_unique<Bridge>(k_key, m_router, std::move(services));
    }

    void send(HttpRequest request) {
        m_bridge->handle_endpoint("main", std::move(request), [this](HttpResponse response) {
            m_responses.push_back(std::move(response));
        });
    }

    void post_message(const Json& message) {
        m_bridge->handle_post_message("main", message.dump(), "https://app.example/");
    }

    static Json call(std::string command, Json options = nullptr, std::string key = k_key) {
        return {{"cmd", std::move(command)},
                {"callback", 21},
                {"error", 22},
                {"payload", nullptr},
                {"options", std::move(options)},
                {"__SHELL_DOCUMENT__", k_document},
                {"__SHELL_INVOKE_KEY__", std::move(key)}};
    }

    // Takes the list under the lock but runs the tasks outside it, because a task may post again
    // and std::mutex is not recursive. Tasks added meanwhile wait for the next run.
    void run_posted() {
        std::vector<std::function<void()>> tasks;
        {
            const std::lock_guard lock(m_posted_mutex);
            tasks.swap(m_posted);
        }
        for (auto& task : tasks) task();
    }

    std::size_t posted_count() {
        const std::lock_guard lock(m_posted_mutex);
        return m_posted.size();
    }

    Router m_router;
    std::function<Admission(const Request&)> m_admit = admit_everything;
    std::set<std::string> m_webviews{"main"};
    std::mutex m_posted_mutex;
    std::vector<std::function<void()>> m_posted;
    std::vector<std::function<void()>> m_offloaded;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_diagnostics;
    std::vector<HttpResponse> m_responses;
    // How many responses had been sent each time the queued scripts were evaluated.
    std::vector<std::size_t> m_queued_evaluated_at;
    std::vector<Responder> m_pending;
    std::vector<manifest::AccessEntry> m_granted;
    int m_calls = 0;
    // Declared last and so destroyed first: the bridge uses the router, and its service callbacks
    // use the members above.
    std::unique_ptr<Bridge> m_bridge;
};

TEST_F(BridgePipeline, AnswersAGreetOverTheEndpoint) {
    send(greet_request(k_key));
    ASSERT_EQ(m_responses.size(), 1U);
    EXPECT_EQ(m_responses[0].status, 200);
    EXPECT_EQ(text_of(m_responses[0].body), "\"Hello, Ada\"");
    EXPECT_EQ(header_value(m_responses[0], "Shell-Response"), "ok");
    EXPECT_TRUE(m_scripts.empty());
    EXPECT_TRUE(m_diagnostics.empty());
    // Scripts sent while the call ran go before its reply.
    EXPECT_EQ(m_queued_evaluated_at, std::vector<std::size_t>{0});
}

// A request that cannot be decoded is answered without going through the posted list, and no
// command runs.
TEST_F(BridgePipeline, AnswersADecodingFailureAtOnce) {
    HttpRequest request = greet_request(k_key);
    request.method = "GET";
    send(std::move(request));
    ASSERT_EQ(m_responses.size(), 1U);
    EXPECT_EQ(m_responses[0].status, 405);
    EXPECT_EQ(m_calls, 0);
}

TEST_F(BridgePipeline, RefusesAWrongKeyOnEitherTransportAndLogsOnlyAPrefix) {
    send(greet_request("guess\twork"));
    post_message(call("plugin:test|big", nullptr, "other-guess"));
    // A page can make the engine join a header of its own with the real one.
    send(greet_request(std::string("x, ") + k_key));
    send(greet_request(std::string(100000, 'L')));
    // Near misses on either transport: nothing, a true prefix of the key, the key with more
    // after it.
    const std::string key = k_key;
    for (const std::string& near : {std::string(), key.substr(0, key.size() - 1), key + "x"}) {
        send(greet_request(near));
        post_message(call("plugin:test|big", nullptr, near));
    }
    run_posted();

    // Endpoint requests are finished; a posted call holds nothing and is only logged.
    ASSERT_EQ(m_responses.size(), 6U);
    for (const HttpResponse& response : m_responses) {
        EXPECT_EQ(response.status, 500);
        EXPECT_EQ(text_of(response.body), "invoke key mismatch");
    }
    EXPECT_TRUE(m_scripts.empty());
    EXPECT_EQ(m_calls, 0);
    const std::string prefix = "invoke key mismatch for a bridge request; received value: ";
    EXPECT_EQ(m_diagnostics, (std::vector<std::string>{
                                 prefix + "\"guess\\twork\"",
                                 prefix + "\"other-guess\"",
                                 prefix + "\"x, <process key>\"",
                                 prefix + "\"LLLLLLLLLLLLLLLL\" (first 16 of 100000 bytes)",
                                 prefix + "\"\"",
                                 prefix + "\"\"",
                                 prefix + "\"k-0123456789-sec\" (first 16 of 18 bytes)",
                                 prefix + "\"k-0123456789-sec\" (first 16 of 18 bytes)",
                                 prefix + "\"<process key>x\"",
                                 prefix + "\"<process key>x\"",
                             }));
    for (const std::string& line : m_diagnostics) {
        EXPECT_EQ(line.find(k_key), std::string::npos) << "the expected key must never be written";
    }
}

TEST_F(BridgePipeline, AnswersARefusalWithItsText) {
    std::string seen_origin;
    m_admit = [&](const Request& request) {
        seen_origin = request.url;
        return Admission{false, {}, "Command plugin:test|later not allowed by ACL"};
    };
    HttpRequest request = greet_request(k_key);
    // %3A is a colon and %7C a vertical bar, so the command is plugin:test|later.
    request.uri = "ipc://localhost/plugin%3Atest%7Clater";
    send(std::move(request));

    EXPECT_EQ(seen_origin, "http://127.0.0.1:47800");
    EXPECT_EQ(m_calls, 0);
    ASSERT_EQ(m_responses.size(), 1U);
    EXPECT_EQ(header_value(m_responses[0], "Shell-Response"), "error");
    // A refusal reaches the page as a JSON string, hence the quotes around the text.
    EXPECT_EQ(text_of(m_responses[0].body), "\"Command plugin:test|later not allowed by ACL\"");
}

TEST_F(BridgePipeline, HandsTheGrantedEntriesToTheCommand) {
    manifest::AccessEntry entry;
    entry.scope_id = 4;
    entry.window_patterns = {"main"};
    m_admit = [&](const Request&) { return Admission{true, {entry}, {}}; };
    post_message(call("plugin:test|big"));
    // The entries that the admission returned arrive unchanged in the handler, so a command can
    // apply their scopes.
    EXPECT_EQ(m_granted, std::vector<manifest::AccessEntry>{entry});
}

TEST_F(BridgePipeline, PostsRepliesFromOtherThreadsToTheLoop) {
    HttpRequest request = greet_request(k_key);
    request.uri = "ipc://localhost/plugin%3Atest%7Clater";
    send(std::move(request));
    post_message(call("plugin:test|later"));
    ASSERT_EQ(m_pending.size(), 2U);

    std::thread worker([&] {
        m_pending[0].resolve(Json(1));
        m_pending[1].reject("late failure");
    });
    worker.join();
    EXPECT_TRUE(m_responses.empty());
    EXPECT_TRUE(m_scripts.empty());
    EXPECT_EQ(posted_count(), 2U);

    run_posted();
    ASSERT_EQ(m_responses.size(), 1U);
    EXPECT_EQ(text_of(m_responses[0].body), "1");
    EXPECT_EQ(m_scripts, std::vector<std::string>{"main: " + reply_script(22, "\"late failure\"")});
}

TEST_F(BridgePipeline, DropsALateReplyForAWebViewThatIsGone) {
    HttpRequest request = greet_request(k_key);
    request.uri = "ipc://localhost/plugin%3Atest%7Clater";
    send(std::move(request));
    post_message(call("plugin:test|later"));
    std::thread worker([&] {
        for (Responder& responder : m_pending) responder.resolve(Json(1));
    });
    worker.join();
    // The web view vanishes after the replies were posted but before they are delivered, so its
    // existence has to be checked at delivery, not when the command answers.
    m_webviews.clear();
    run_posted();
    EXPECT_TRUE(m_responses.empty());
    EXPECT_TRUE(m_scripts.empty());
}

// A reply belongs to the document that made the call: once the web view has committed another,
// it is dropped on either transport, whether it comes at once, later from a worker, or after
// a large body was parsed. Calls of the new document are answered as before.
TEST_F(BridgePipeline, DropsRepliesToCallsOfADocumentThatIsGone) {
    HttpRequest later = greet_request(k_key);
    later.uri = "ipc://localhost/plugin%3Atest%7Clater";
    send(std::move(later));
    post_message(call("plugin:test|later"));
    HttpRequest large = greet_request(k_key);
    large.body = bytes_of(Json{{"name", std::string(2 * 1024 * 1024, 'a')}}.dump());
    send(std::move(large));
    ASSERT_EQ(m_pending.size(), 2U);
    ASSERT_EQ(m_offloaded.size(), 1U);

    m_bridge->document_committed("main");
    m_pending[0].resolve(Json(1));
    m_pending[1].resolve(Json(1));
    m_offloaded[0]();
    run_posted();
    EXPECT_TRUE(m_responses.empty());
    EXPECT_TRUE(m_scripts.empty());
    EXPECT_EQ(m_calls, 2) << "the large call is not dispatched for a document that is gone";

    send(greet_request(k_key));
    post_message(call("plugin:test|hand_on"));
    ASSERT_EQ(m_responses.size(), 1U);
    EXPECT_EQ(m_scripts, std::vector<std::string>{"main: " + reply_script(21, "\"parsed\"")});
}

TEST_F(BridgePipeline, ACrashedPageHasItsCallsInFlightRejectedAndTheirRepliesDropped) {
    m_webviews.insert("other");
    HttpRequest request = greet_request(k_key);
    request.uri = "ipc://localhost/plugin%3Atest%7Clater";
    send(request);
    post_message(call("plugin:test|later"));
    std::vector<HttpResponse> other_responses;
    m_bridge->handle_endpoint("other", request, [&](HttpResponse response) {
        other_responses.push_back(std::move(response));
    });
    send(greet_request(k_key));  // answered at once: no longer in flight
    ASSERT_EQ(m_pending.size(), 3U);
    ASSERT_EQ(m_responses.size(), 1U);

    EXPECT_EQ(m_bridge->page_process_ended("main"), 2U);
    // The endpoint request is answered at once, so the engine can let go of it.
    ASSERT_EQ(m_responses.size(), 2U);
    EXPECT_EQ(header_value(m_responses[1], "Shell-Response"), "error");
    EXPECT_EQ(text_of(m_responses[1].body), "\"the page's web process ended\"");
    EXPECT_EQ(m_bridge->page_process_ended("main"), 0U);

    // The replies that come later reach neither the dead page nor the one loaded after it.
    std::thread worker([&] {
        for (Responder& responder : m_pending) responder.resolve(Json(1));
    });
    worker.join();
    run_posted();
    EXPECT_EQ(m_responses.size(), 2U);
    EXPECT_TRUE(m_scripts.empty());
    // Another web view's call is untouched.
    ASSERT_EQ(other_responses.size(), 1U);
    EXPECT_EQ(text_of(other_responses[0].body), "1");
}

// Where the engine has a reply channel for posted messages, each reply goes back through it as
// text, behind the scripts sent while the call ran, and never as a script. A document that has
// gone gets none, and the engine's reply is let go of; a message that named no document gets
// none either, as its script would run nowhere.
TEST_F(BridgePipeline, AnswersPostedCallsThroughTheEnginesReplyChannel) {
    std::vector<std::string> replies;
    auto post = [&](const Json& message, std::shared_ptr<int> held = nullptr) {
        m_bridge->handle_post_message(
            "main", message.dump(), "https://app.example/",
            [&replies, held](std::string text) { replies.push_back(std::move(text)); });
    };
    post(call("plugin:test|hand_on"));
    post(call("plugin:test|big"));
    post(call("plugin:test|later"));
    ASSERT_EQ(m_pending.size(), 1U);
    std::thread worker([&] { m_pending[0].reject("late"); });
    worker.join();
    EXPECT_EQ(replies.size(), 2U);
    run_posted();
    EXPECT_EQ(replies,
              (std::vector<std::string>{"Mj21,document-a\n\"parsed\"", "Mq21,document-a\n0",
                                        "Mj22,document-a\n\"late\""}));
    EXPECT_EQ(m_queued_evaluated_at.size(), 3U) << "the queued scripts go before each reply";

    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> engine_reply = held;
    post(call("plugin:test|later"), std::move(held));
    m_bridge->document_committed("main");
    m_pending[1].resolve(Json(1));
    EXPECT_TRUE(engine_reply.expired());
    Json anonymous = call("plugin:test|hand_on");
    anonymous.erase("__SHELL_DOCUMENT__");
    post(anonymous);
    EXPECT_EQ(replies.size(), 3U);
    EXPECT_TRUE(m_scripts.empty());
}

TEST_F(BridgePipeline, ReportsAMalformedMessageInTheConsole) {
    // Without a usable message there is no callback number to answer, so the error goes to the
    // page's console.
    m_bridge->handle_post_message("main", "{\"cmd\": 1}", "https://app.example/");
    ASSERT_EQ(m_scripts.size(), 1U);
    EXPECT_EQ(m_scripts[0], "main: " + console_error_script("member \"cmd\" must be a string"));

    // This text is malformed too and would give a console script if the label were known.
    m_bridge->handle_post_message("gone", "{", "https://app.example/");
    EXPECT_EQ(m_scripts.size(), 1U) << "a message from a web view that is gone is dropped";
}

TEST_F(BridgePipeline, DeliversALargeReplyThroughTheChannelDataFetchOnce) {
    post_message(call("plugin:test|big"));
    ASSERT_EQ(m_scripts.size(), 1U);
    EXPECT_NE(m_scripts[0].find("'Shell-Channel-Id': '0'"), std::string::npos);

    // The page fetches the data as an ordinary call on the post-message transport.
    const Json fetch_options = {{"headers", {{"Shell-Channel-Id", "0"}}}};
    post_message(call("plugin:__SHELL_CHANNEL__|fetch", fetch_options));
    post_message(call("plugin:__SHELL_CHANNEL__|fetch", fetch_options));
    ASSERT_EQ(m_scripts.size(), 3U);
    EXPECT_EQ(m_scripts[1], "main: " + reply_script(21, json_array_of_size(9000)));
    EXPECT_EQ(m_scripts[2], "main: " + reply_script(22, "\"data not found\""));
}

// The bytes are queued by a posted call and fetched over the endpoint, so both transports share
// one store. The fetch returns them raw, not as JSON.
TEST_F(BridgePipeline, ServesQueuedBytesOverTheEndpoint) {
    post_message(call("plugin:test|bytes"));
    HttpRequest fetch = greet_request(k_key);
    fetch.uri = "ipc://localhost/plugin%3A__SHELL_CHANNEL__%7Cfetch";
    fetch.headers.push_back({"Shell-Channel-Id", "0"});
    fetch.body = bytes_of("null");
    send(std::move(fetch));
    ASSERT_EQ(m_responses.size(), 1U);
    EXPECT_EQ(header_value(m_responses[0], "Content-Type"), "application/octet-stream");
    EXPECT_EQ(m_responses[0].body, Bytes(2000, 3));
}

TEST_F(BridgePipeline, ParsesLargeJsonOffTheLoopAndContinuesOnIt) {
    const std::string name(2 * 1024 * 1024, 'a');
    HttpRequest request = greet_request(k_key);
    request.body = bytes_of(Json{{"name", name}}.dump());
    send(std::move(request));
    Json message = call("greet");
    message["payload"] = {{"name", "Post"}};
    m_bridge->handle_post_message("main", message.dump() + std::string(2 << 20, ' '),
                                  "https://app.example/");
    EXPECT_EQ(m_offloaded.size(), 2U);
    EXPECT_EQ(m_calls, 0) << "nothing is parsed on the loop";

    std::thread worker([&] {
        for (auto& task : m_offloaded) task();
    });
    worker.join();
    EXPECT_EQ(m_calls, 0) << "the call continues on the loop";
    run_posted();
    ASSERT_EQ(m_responses.size(), 1U);
    EXPECT_EQ(text_of(m_responses[0].body), Json("Hello, " + name).dump());
    ASSERT_EQ(m_scripts.size(), 1U);
    EXPECT_EQ(m_scripts[0], "main: " + reply_script(21, "\"Hello, Post\""));
}

// A command that hands its arguments on gets large JSON as the page's own text, checked on a
// worker; text that is not JSON is refused with the parser's own words.
TEST_F(BridgePipeline, HandsLargeJsonOnAsCheckedText) {
    m_router.keep_json_text("plugin:test|hand_on");
    const std::string json =
        " {\"b\": [1, 2.50, \"\u00e9\"], \"a\": " + json_array_of_size(2 << 20) + "} ";
    const std::string bom = "\xEF\xBB\xBF";
    // The object's closing brace is cut off: the text ends after its 2,097,181st byte.
    const std::string malformed = json.substr(0, json.size() - 2);
    struct Case {
        std::string body;
        int status;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {json, 200, json},
        {bom + json, 200, json},
        {malformed, 500,
         "[json.exception.parse_error.101] parse error at line 1, column 2097182: syntax error "
         "while parsing object - unexpected end of input; expected '}'"},
    };
    for (const auto& c : cases) {
        m_responses.clear();
        m_offloaded.clear();
        HttpRequest request = greet_request(k_key);
        request.uri = "ipc://localhost/plugin%3Atest%7Chand_on";
        request.body = bytes_of(c.body);
        send(std::move(request));
        ASSERT_EQ(m_offloaded.size(), 1U) << "checked off the loop";
        m_offloaded[0]();
        run_posted();
        ASSERT_EQ(m_responses.size(), 1U);
        EXPECT_EQ(m_responses[0].status, c.status);
        EXPECT_EQ(text_of(m_responses[0].body), c.reply);
    }
    // Small bodies are parsed at once, as for every command.
    send(greet_request(k_key));
    HttpRequest small = greet_request(k_key);
    small.uri = "ipc://localhost/plugin%3Atest%7Chand_on";
    send(std::move(small));
    EXPECT_EQ(text_of(m_responses.back().body), "\"parsed\"");
}

TEST_F(BridgePipeline, RefusesOversizedAndOriginlessInputWithShortTexts) {
    // A body the transport read whole but that is over the limit.
    HttpRequest request = greet_request(k_key);
    request.body = Bytes(k_max_request_bytes + 1, ' ');
    send(std::move(request));
    ASSERT_EQ(m_responses.size(), 1U);
    EXPECT_EQ(text_of(m_responses[0].body), "the request body is larger than the limit of " +
                                                std::to_string(k_max_request_bytes) + " bytes");

    m_bridge->handle_post_message("main", std::string(k_max_request_bytes + 1, '{'),
                                  "https://app.example/");
    m_bridge->handle_post_message("main", "[\"" + std::string(5000, 'x'), "https://app.example/");
    post_message(call(std::string(k_max_command_bytes + 1, 'c')));
    m_bridge->handle_post_message("main", call("greet").dump(), "");
    for (auto& task : m_offloaded) task();
    run_posted();
    ASSERT_EQ(m_scripts.size(), 4U);
    EXPECT_EQ(m_scripts[0],
              "main: console.error(\"the message is larger than the limit of 67108864 bytes\")");
    EXPECT_LT(m_scripts[1].size(), 600U) << "a parse error quotes a bounded part of the input";
    EXPECT_EQ(m_scripts[2], "main: " + document_guarded_script(
                                           k_document,
                                           "window.__SHELL_INTERNALS__.runCallback(22, "
                                           "\"the command name is longer than 1024 bytes\")"));
    EXPECT_EQ(m_scripts[3],
              "main: " + document_guarded_script(k_document,
                                                 "window.__SHELL_INTERNALS__.runCallback(22, \"the "
                                                 "calling document has no origin of its own\")"));
    EXPECT_EQ(m_calls, 0);
}

// The limit counts bytes of the kept text. The mark added after it gives the full size, so the
// result can be longer than the limit: "abcdef" cut at 3 gives "abc... (6 bytes)".
TEST(BoundedText, CutsLongTextAtACharacterBoundary) {
    EXPECT_EQ(bounded("short", 10), "short");
    EXPECT_EQ(bounded("abcdef", 3), "abc... (6 bytes)");
    // "\xC3\xA9" is one character: a cut inside it backs up to before it.
    EXPECT_EQ(bounded("ab\xC3\xA9z", 3), "ab... (5 bytes)");
}

}  // namespace
}  // namespace velmora::bridge
