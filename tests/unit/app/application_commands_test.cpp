/*
 * Checks the application's command table from three sides: called directly through its handler,
 * reached through a bridge router, and compared with the TypeScript declarations in the npm
 * package. Table builds the handler over a test shell, and route sends it one call and collects
 * what the responder receives. For the comparison, the declarations and the C++ table are both
 * rendered by signature, so plain string equality decides. That test reads the source tree and
 * needs VELMORA_SOURCE_DIR in the environment.
 */
#include "app/application_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/greet.hpp"
#include "app/run.hpp"
#include "manifest/permissions/permission_gate.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace velmora::app {
namespace {

using bridge::Body;
using bridge::Bytes;
using bridge::Invocation;
using bridge::Json;
using bridge::Reply;

// Keeps the handler's return value apart from the replies, which are a vector so that a missing or
// a second reply shows up in its size.
struct Routed {
    bool taken = false;
    std::vector<Reply> replies;
};

// The application's table over a shell without a window system, as the router asks it.
struct Table {
    // Must stay declared before handler: members are initialised in declaration order, and handler
    // is built from shell.services.
    shell::testing::ShellFixture shell;
    bridge::CommandHandler handler = shell::table_handler(std::string(manifest::k_app_scope_key),
                                                          application_commands(), shell.services);
};

// Suits only commands that answer before the handler returns, because the responder writes into
// the local result by reference.
Routed route(Table& table, std::string command, Body body) {
    Routed routed;
    Invocation invocation;
    invocation.request.command = std::move(command);
    invocation.request.body = std::move(body);
    invocation.responder =
        bridge::Responder([&routed](Reply reply) { routed.replies.push_back(reply); });
    routed.taken = table.handler(invocation);
    return routed;
}

// One command as "name { argument: type; ... } -> answer".
std::string signature(std::string_view name, const std::vector<std::string>& arguments,
                      std::string_view answer) {
    // With "greet", {"name: string"} and "string" this gives "greet { name: string; } -> string";
    // without arguments it gives "greet { } -> string".
    std::string text = std::string(name) + " {";
    for (const std::string& argument : arguments) text += " " + argument + ";";
    return text + " } -> " + std::string(answer);
}

// The npm package's typed map of the application's commands, one signature per entry of its
// AppCommands interface. A line there that is not a comment and does not read as an entry fails
// the test, so that no entry is passed over.
std::vector<std::string> declared_commands() {
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns a vector. Execution goes on, which is why the next line
    // replaces a null pointer before building the path.
    EXPECT_NE(source, nullptr) << "VELMORA_SOURCE_DIR is not set";
    std::ifstream file(std::string(source ? source : "") + "/packaging/npm/src/app_commands.d.ts");
    // A file that did not open gives an empty text, which then fails below as a missing interface.
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    const std::string opening = "export interface AppCommands {\n";
    const std::size_t start = text.find(opening);
    // The interface ends at the first brace in column one; indented braces do not match because
    // spaces follow their newline. If start is npos, this search finds nothing either.
    const std::size_t end = text.find("\n}", start);
    if (start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no AppCommands interface in app_commands.d.ts";
        return {};
    }
    // Must match the whole line. "  greet: { args: { name: string }; answer: string }" yields
    // "greet", "name: string" and "string"; the optional spaces let "{}" through as an empty list.
    const std::regex entry(R"(\s*(\w+): \{ args: \{ ?(.*?) ?\}; answer: (.+) \})");
    const std::regex argument(R"(\s*(\w+): ([^;,]+?)\s*)");
    std::vector<std::string> declared;
    std::istringstream lines(text.substr(start + opening.size(), end - start - opening.size()));
    for (std::string line; std::getline(lines, line);) {
        // The blank test has to come first: on a line of spaces find_first_not_of returns npos,
        // and substr would throw.
        if (line.find_first_not_of(' ') == std::string::npos ||
            line.substr(line.find_first_not_of(' ')).starts_with("//"))
            continue;
        std::smatch command;
        if (!std::regex_match(line, command, entry)) {
            ADD_FAILURE() << "an AppCommands line that is not read: " << line;
            continue;
        }
        std::vector<std::string> arguments;
        const std::string list = command[2];
        std::size_t at = 0;
        while (at < list.size()) {
            // For the last item the search returns npos, which min turns into the list's length;
            // at then moves past the end and the loop stops. "a: string; b: number" is cut at
            // index 9, then at its length, 20.
            const std::size_t next = std::min(list.find_first_of(";,", at), list.size());
            std::smatch pair;
            const std::string item = list.substr(at, next - at);
            if (std::regex_match(item, pair, argument)) {
                // Rebuilt with one space after the colon and no outer spaces, the form in which
                // the table's arguments are rendered.
                arguments.push_back(pair[1].str() + ": " + pair[2].str());
            } else if (item.find_first_not_of(' ') != std::string::npos) {
                // Only a piece with something other than spaces counts as unread, so a separator
                // at the end of the list is accepted.
                ADD_FAILURE() << "an argument that is not read: " << item;
            }
            at = next + 1;
        }
        declared.push_back(signature(command[1].str(), arguments, command[3].str()));
    }
    return declared;
}

// The package's map and the application's table list the same commands with the same arguments
// and answers, and the router reads each argument by its name in the table.
TEST(AppCommands, TheNpmPackageDeclaresTheApplicationsCommandTable) {
    Table commands;
    std::vector<std::string> table;
    for (const ApplicationCommand& command : k_application_commands) {
        std::vector<std::string> arguments;
        Json body = Json::object();
        for (const ApplicationCommandArgument& argument : command.arguments) {
            arguments.push_back(std::string(argument.name) + ": " + std::string(argument.type));
            // Every argument is sent as a string, so the success expected below holds only for
            // commands whose arguments accept one.
            body[std::string(argument.name)] = "x";
        }
        table.push_back(signature(command.name, arguments, command.answer));

        SCOPED_TRACE(std::string(command.name));
        const Routed routed = route(commands, std::string(command.name), body);
        EXPECT_TRUE(routed.taken);
        ASSERT_EQ(routed.replies.size(), 1u);
        EXPECT_EQ(routed.replies[0].kind, Reply::Kind::JsonSuccess) << routed.replies[0].json;
        for (const ApplicationCommandArgument& argument : command.arguments) {
            // Starts from the full body each time and drops a single key, so the refusal has to
            // name exactly that argument.
            Json without = body;
            without.erase(std::string(argument.name));
            const Routed refused = route(commands, std::string(command.name), without);
            ASSERT_EQ(refused.replies.size(), 1u);
            EXPECT_NE(
                refused.replies[0].json.find("missing required key " + std::string(argument.name)),
                std::string::npos)
                << refused.replies[0].json;
        }
    }
    // Vectors compare element by element, so the declarations must also follow the table's order.
    EXPECT_EQ(declared_commands(), table);
    // The shipped build's lines are the described ones, and only those.
    std::vector<std::string_view> lines;
    for (const shell::Command& line : shipped_options().app_commands) lines.push_back(line.name);
    std::vector<std::string_view> described;
    for (const ApplicationCommand& command : k_application_commands)
        described.push_back(command.name);
    // Order and repeats count here too, not just the set of names.
    EXPECT_EQ(lines, described);
}

TEST(Greet, InsertsTheNameUnchanged) {
    EXPECT_EQ(greet("Mira"), "Hello, Mira! You've been greeted from C++!");
    EXPECT_EQ(greet(""), "Hello, ! You've been greeted from C++!");
    // Nothing is trimmed or escaped: the name's two leading spaces follow the one after the comma,
    // making three.
    EXPECT_EQ(greet("  <b>\"x\"</b>\n"), "Hello,   <b>\"x\"</b>\n! You've been greeted from C++!");
}

TEST(ApplicationTable, AnswersGreetAtOnce) {
    struct Case {
        Body body;
        Reply::Kind kind;
        std::string text;
    };
    Table commands;
    const std::string wrap = "invalid args `name` for command `greet`: ";
    // An empty name is a valid string and unknown keys are ignored. A missing key, a value of the
    // wrong type and a byte payload each fail with their own cause after the shared prefix.
    const Case cases[] = {
        {Json::parse(R"({"name": "Mira"})"), Reply::Kind::JsonSuccess,
         "Hello, Mira! You've been greeted from C++!"},
        {Json::parse(R"({"name": ""})"), Reply::Kind::JsonSuccess,
         "Hello, ! You've been greeted from C++!"},
        {Json::parse(R"({"name": "Mira", "name2": 1, "extra": [1]})"), Reply::Kind::JsonSuccess,
         "Hello, Mira! You've been greeted from C++!"},
        {Json::object(), Reply::Kind::Failure, wrap + "command greet missing required key name"},
        {Json::parse(R"({"name": 5})"), Reply::Kind::Failure,
         wrap + "invalid type: integer `5`, expected a string"},
        {Bytes{'M', 'i', 'r', 'a'}, Reply::Kind::Failure,
         wrap + "command greet expected a value for key name but the IPC call used a bytes "
                "payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Routed routed = route(commands, "greet", c.body);
        EXPECT_TRUE(routed.taken);
        ASSERT_EQ(routed.replies.size(), 1u);
        EXPECT_EQ(routed.replies[0].kind, c.kind);
        // Success and failure both carry a JSON string, so the reply is parsed before comparing
        // and its escaping does not matter.
        EXPECT_EQ(Json::parse(routed.replies[0].json), Json(c.text));
    }
}

// Only the bare name is greet: near misses are not found, and a plugin's command of that name is
// not the application's.
TEST(ApplicationTable, OtherCommandsAreNotFoundThroughTheRouter) {
    Table table;
    bridge::Router router;
    router.set_command_router(table.handler);
    // The expected texts are raw JSON, quotes included. The name is inserted as it came, so "greet
    // " and the empty name both leave two spaces before "not". With the plugin prefix the lookup
    // is by plugin name, and the answer names app, not the command.
    const std::pair<const char*, const char*> cases[] = {
        {"Greet", R"("Command Greet not found")"},
        {"greet ", R"("Command greet  not found")"},
        {"gree", R"("Command gree not found")"},
        {"", R"("Command  not found")"},
        {"plugin:app|greet", R"("plugin app not found")"},
    };
    for (const auto& [command, text] : cases) {
        std::vector<Reply> replies;
        Invocation invocation;
        invocation.request.command = command;
        // The body is one that greet would accept, so only the command's name can cause the
        // refusal.
        invocation.request.body = Json::parse(R"({"name": "Mira"})");
        invocation.responder =
            bridge::Responder([&replies](Reply reply) { replies.push_back(reply); });
        router.dispatch(std::move(invocation));
        ASSERT_EQ(replies.size(), 1u) << command;
        EXPECT_EQ(replies[0].json, text) << command;
    }
}

}  // namespace
}  // namespace velmora::app
