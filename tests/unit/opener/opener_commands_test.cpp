// The opener's commands through the command layer with the compiled-in permission set: what
// reaches the desktop, and every refusal and failure text.
#include "plugins/opener/opener_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "tests/unit/shell/shell_fixture.hpp"
#include "tests/unit/support/scratch_directory.hpp"

namespace velmora::opener {
namespace {

using shell::testing::RecordingDesktop;

// Runs commands through the real gate and command table, with a recording double in place of the
// desktop. The member order matters: handler and desktop are initialised from shell, so shell has
// to be declared before them.
class OpenerCommands : public ::testing::Test {
  protected:
    // Admits the call as the front end in the main window, runs it and waits for its reply.
    bridge::Reply call(const std::string& command, bridge::Json args) {
        // The gate and the handler both get the full name, such as "plugin:opener|open_url", while
        // tests pass just the part after the bar.
        const std::string identifier = "plugin:opener|" + command;
        const manifest::Admission admission =
            shell.gate->check({identifier, "http://127.0.0.1:47800/", "main"}, "main");
        EXPECT_TRUE(admission.admitted) << admission.refusal;

        std::mutex mutex;
        std::condition_variable answered;
        std::optional<bridge::Reply> reply;
        bridge::Invocation invocation;
        invocation.request.command = identifier;
        invocation.request.body = std::move(args);
        invocation.request.webview_label = "main";
        // What the gate granted travels with the call, so the handler judges it by the admission
        // made above and not by a grant written for the test.
        invocation.granted = admission.granted;
        // The reply may arrive during the handler call or later from another thread. The mutex is
        // not held while the handler runs, so an immediate reply cannot deadlock here.
        invocation.responder = bridge::Responder([&](bridge::Reply r) {
            std::lock_guard lock(mutex);
            reply = std::move(r);
            answered.notify_all();
        });
        EXPECT_TRUE(handler(invocation));
        std::unique_lock lock(mutex);
        // The predicate is tested before waiting, so a reply that came before this point is not
        // missed. After 10 seconds without one the test fails and the caller gets an error reply
        // to compare.
        EXPECT_TRUE(
            answered.wait_for(lock, std::chrono::seconds(10), [&] { return reply.has_value(); }));
        return reply.value_or(bridge::Reply::error("no reply"));
    }

    // A failure carries its text as a JSON string, so parsing removes the quotes and escapes. A
    // success yields "succeeded", which makes an unexpected success show up as a plain text
    // mismatch.
    static std::string failure(const bridge::Reply& reply) {
        return reply.kind == bridge::Reply::Kind::Failure
                   ? bridge::Json::parse(reply.json).get<std::string>()
                   : "succeeded";
    }

    shell::testing::ShellFixture shell;
    bridge::CommandHandler handler =
        shell::table_handler("opener", opener_commands(), shell.services);
    RecordingDesktop& desktop = shell.host.desktop_double;
};

TEST_F(OpenerCommands, AddressesInScopeGoToTheDefaultHandler) {
    for (const char* url : {"https://example.com/a?b=c", "mailto:a@example.com", "tel:+491"}) {
        const bridge::Reply reply = call("open_url", {{"url", url}});
        EXPECT_EQ(reply.kind, bridge::Reply::Kind::JsonSuccess) << url;
        EXPECT_EQ(reply.json, "null");
    }
    // The first field of each record is empty because no call named a program.
    EXPECT_EQ(
        desktop.opened(),
        (std::vector<RecordingDesktop::Opened>{
            {"", "https://example.com/a?b=c"}, {"", "mailto:a@example.com"}, {"", "tel:+491"}}));
}

TEST_F(OpenerCommands, RefusalsAndFailuresReachThePage) {
    // The address alone is admitted, as the test above shows; naming a program is what gets it
    // refused.
    EXPECT_EQ(failure(call("open_url", {{"url", "https://example.com"}, {"with", "firefox"}})),
              "Not allowed to open url https://example.com with firefox");
    // Schemes are compared with case, so the https pattern does not cover this one.
    EXPECT_EQ(failure(call("open_url", {{"url", "HTTPS://example.com"}})),
              "Not allowed to open url HTTPS://example.com");
    EXPECT_EQ(failure(call("open_url", {{"url", "file:///etc/passwd"}})),
              "Not allowed to open url file:///etc/passwd");
    // A value of the wrong type is reported as an argument error, not as a refusal by the scope.
    EXPECT_EQ(failure(call("open_url", {{"url", "https://x"}, {"with", 5}})),
              "invalid args `with` for command `open_url`: invalid type: integer `5`, expected a "
              "string");
    EXPECT_EQ(
        failure(call("open_url", bridge::Json::object())),
        "invalid args `url` for command `open_url`: command open_url missing required key url");
    // Checked before the double is set to fail, so it covers the five calls above: none of them
    // reached the desktop.
    EXPECT_TRUE(desktop.opened().empty());

    // From here on the desktop itself fails. Getting its text back also proves that a null `with`
    // counts as absent, since a named program would have been refused earlier.
    desktop.open_result = fail("No application is registered as handling this file");
    EXPECT_EQ(failure(call("open_url", {{"url", "https://example.com"}, {"with", nullptr}})),
              "No application is registered as handling this file");
}

TEST_F(OpenerCommands, RevealShowsItemsAndReportsMissingPaths) {
    EXPECT_EQ(call("reveal_item_in_dir", {{"paths", bridge::Json::array()}}).json, "null");
    EXPECT_EQ(failure(call("reveal_item_in_dir", {{"paths", {"/no/such/file"}}})),
              "No such file or directory (os error 2)");
    // The root exists, but there is no folder to show it in.
    EXPECT_EQ(failure(call("reveal_item_in_dir", {{"paths", {"/"}}})),
              "Path doesn't have a parent: /");
    const velmora::testing::ScratchDirectory folder("velmora-opener-");
    const std::string a = folder / "a", b = folder / "b";
    // The files must exist before the call, as a missing path fails it. Each temporary stream is
    // closed at the end of its statement.
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    EXPECT_EQ(call("reveal_item_in_dir", {{"paths", {a, b}}}).json, "null");
    // One group, because both files share a folder. The empty list and the two failed calls left
    // no record.
    EXPECT_EQ(desktop.shown(), (std::vector<std::vector<std::string>>{{a, b}}));
}

}  // namespace
}  // namespace velmora::opener
