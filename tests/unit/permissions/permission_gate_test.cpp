/*
 * Tests how a command call from a page is admitted or refused, and how scopes reach the command
 * afterwards. A call is classified by its page address as local or remote, then matched by
 * command, window, web view and origin against the access tables; the entries that match are
 * handed back with the admission. Those entries' scope ids select the command scopes, while global
 * scopes are looked up by plugin name. Both kinds are converted by a caller's reader and then
 * cached. The compiled tables serve the basic cases, and hand-built tables cover denials, remote
 * entries and application commands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manifest/permissions/access_match.hpp"
#include "manifest/permissions/permission_gate.hpp"

namespace velmora::manifest {
namespace {

// The function-local static is parsed once, on first use, and lives until the program ends, so the
// returned reference stays valid for every gate and test.
const Url& frontend() {
    static const Url url = *Url::parse("https://app.velmora.example/");
    return url;
}

std::unique_ptr<PermissionGate> compiled_gate() {
    Result<std::unique_ptr<PermissionGate>> gate = PermissionGate::compiled(frontend());
    EXPECT_TRUE(gate.ok()) << gate.error();
    return std::move(gate).value();
}

// The web view label is part of the call, while the window label is passed to check() separately.
// Both matter for tests that vary only one of them.
GateCall request(std::string_view command, std::string_view url,
                 std::string_view webview_label = "main") {
    return GateCall{command, url, webview_label};
}

// PassesUnlisted differs from Granted in that the call is admitted without any matching entry,
// because the tables do not govern that command.
enum class Expect { Granted, PassesUnlisted, Refused };

struct CheckCase {
    const char* command;
    const char* page;
    const char* window_label;
    const char* webview_label;
    Expect expect;
};

// Has no trailing slash, unlike the address in frontend(), so a gate that compared plain strings
// would refuse these rows.
constexpr const char* k_site = "https://app.velmora.example";

// Most rows keep a listed command and change one property, so that a failure points at that
// property. Scheme and host ignore case and port 443 equals the https default, whereas window
// labels and command names are case-sensitive. A different port, scheme or subdomain makes the
// page remote, and no compiled entry accepts a remote page.
const CheckCase k_check_cases[] = {
    // Listed commands from the front end, wherever on the site the page lies.
    {"plugin:window|title", k_site, "main", "main", Expect::Granted},
    {"plugin:window|title", "https://app.velmora.example/deep/page.html?q=1#part", "main", "main",
     Expect::Granted},
    {"plugin:window|title", "https://app.velmora.example:443", "main", "main", Expect::Granted},
    {"plugin:window|title", "HTTPS://App.Velmora.Example", "main", "main", Expect::Granted},
    {"plugin:window|internal_toggle_maximize", k_site, "main", "main", Expect::Granted},
    {"plugin:opener|open_url", k_site, "main", "main", Expect::Granted},
    {"plugin:opener|reveal_item_in_dir", k_site, "main", "main", Expect::Granted},
    // The window pattern alone decides when the web view label differs.
    {"plugin:window|title", k_site, "main", "side", Expect::Granted},
    // The shell's own content origin is local too.
    {"plugin:window|title", "shell://velmora.localhost/", "main", "main", Expect::Granted},
    // Only under its own scheme: http(s) on that host could be any loopback server.
    {"plugin:window|title", "http://velmora.localhost", "main", "main", Expect::Refused},
    {"plugin:window|title", "https://velmora.localhost:8443/x", "main", "main", Expect::Refused},
    // Commands outside the grant.
    {"plugin:window|start_dragging", k_site, "main", "main", Expect::Refused},
    {"plugin:window|set_title", k_site, "main", "main", Expect::Refused},
    {"plugin:webview|create_webview_window", k_site, "main", "main", Expect::Refused},
    {"plugin:app|app_hide", k_site, "main", "main", Expect::Refused},
    {"plugin:opener|open_path", k_site, "main", "main", Expect::Refused},
    // Listed commands from anywhere else.
    {"plugin:window|title", "https://elsewhere.example", "main", "main", Expect::Refused},
    {"plugin:window|title", "https://app.velmora.example:8443", "main", "main", Expect::Refused},
    {"plugin:window|title", "http://app.velmora.example", "main", "main", Expect::Refused},
    {"plugin:window|title", "https://sub.app.velmora.example", "main", "main", Expect::Refused},
    {"plugin:window|title", "ftp://velmora.localhost", "main", "main", Expect::Refused},
    {"plugin:window|title", "null", "main", "main", Expect::Refused},
    {"plugin:window|title", "", "main", "main", Expect::Refused},
    // Another window.
    {"plugin:window|title", k_site, "other", "main", Expect::Refused},
    {"plugin:window|title", k_site, "Main", "main", Expect::Refused},
    // Identifiers that only resemble listed ones.
    {"plugin:window|title|x", k_site, "main", "main", Expect::Refused},
    {"plugin:window", k_site, "main", "main", Expect::Refused},
    {"plugin:Window|title", k_site, "main", "main", Expect::Refused},
    // Not plugin commands at all, and the channel-data fetch: never refused here.
    {"Plugin:window|title", "https://elsewhere.example", "other", "other", Expect::PassesUnlisted},
    {"greet", "https://elsewhere.example", "other", "other", Expect::PassesUnlisted},
    {"greet", k_site, "main", "main", Expect::PassesUnlisted},
    {"plugin:__SHELL_CHANNEL__|fetch", "https://elsewhere.example", "other", "other",
     Expect::PassesUnlisted},
};

TEST(PermissionGateCheck, AdmitsExactlyTheGrantedCalls) {
    const auto gate = compiled_gate();
    const AccessEntry main_window{std::nullopt, {"main"}, {}, EntryOrigin{}};
    for (const CheckCase& c : k_check_cases) {
        // Names the row in any failure below, since all rows share the same expectations in the
        // source.
        SCOPED_TRACE(std::string(c.command) + " from " + c.page + " in " + c.window_label);
        const Admission admission =
            gate->check(request(c.command, c.page, c.webview_label), c.window_label);
        switch (c.expect) {
            case Expect::Granted:
                EXPECT_TRUE(admission.admitted);
                // The gate must return the matching entry itself, as command scopes are later
                // chosen from it.
                EXPECT_EQ(admission.granted, std::vector<AccessEntry>{main_window});
                EXPECT_EQ(admission.refusal, "");
                break;
            case Expect::PassesUnlisted:
                EXPECT_TRUE(admission.admitted);
                EXPECT_TRUE(admission.granted.empty());
                break;
            case Expect::Refused:
                EXPECT_FALSE(admission.admitted);
                EXPECT_TRUE(admission.granted.empty());
                // The refusal repeats the command exactly as the page sent it, even when it is
                // malformed, such as "plugin:window|title|x".
                EXPECT_EQ(admission.refusal,
                          "Command " + std::string(c.command) + " not allowed by ACL");
                break;
        }
    }
}

// A remote origin keeps the address text it was given, so that it can be matched against remote
// patterns later. Text that does not parse as a URL is also remote, never local. For a local page
// neither path, query nor fragment matters.
TEST(ClassifyPage, CarriesTheAddressOfRemotePages) {
    EXPECT_EQ(classify_page("https://app.velmora.example/a?b#c", frontend()), PageOrigin::local());
    EXPECT_EQ(classify_page("https://elsewhere.example/", frontend()),
              PageOrigin::remote("https://elsewhere.example/"));
    EXPECT_EQ(classify_page("not a url", frontend()), PageOrigin::remote("not a url"));
    // A front end on a non-default port is local only on that port.
    const Url local_dev = *Url::parse("http://127.0.0.1:47800/");
    EXPECT_EQ(classify_page("http://127.0.0.1:47800", local_dev), PageOrigin::local());
    // Without an explicit port, http means port 80, which differs from 47800.
    EXPECT_EQ(classify_page("http://127.0.0.1", local_dev).kind, PageOrigin::Kind::Remote);
}

// Tables with the features the compiled-in ones leave unused: denials, remote entries, web view
// patterns and scope ids.
AccessTables rich_tables() {
    AccessTables tables;
    const AccessEntry local_main{std::nullopt, {"main"}, {}, EntryOrigin{}};
    // Fits by web view label and remote address alone: the window pattern list is empty. The id 7
    // ties it to the command scope stored under the same number.
    const AccessEntry remote_docs{
        std::uint64_t{7}, {}, {"doc-?"}, {EntryOrigin::Kind::Remote, "https://docs.example/*"}};
    tables.allowed["plugin:x|both"] = {local_main, remote_docs};
    tables.allowed["plugin:x|banned"] = {local_main};
    // The denial has no entries at all, so only the presence of the key can refuse the command,
    // even though an allowed entry would fit.
    tables.denied["plugin:x|banned"] = {};
    tables.command_scopes[7] = ScopeLists<>{{ScopeValue("docs")}, {ScopeValue("secret")}};
    // No entry in these tables refers to id 8; the command scope test names it directly.
    tables.command_scopes[8] = ScopeLists<>{{ScopeValue(std::int64_t{3})}, {}};
    return tables;
}

// An empty result means refusal, for a denied command, an unknown command or one with no fitting
// entry alike. On success the result holds the fitting entries and leaves the others out.
TEST(AccessForCall, AppliesDenialsOriginsAndPatterns) {
    const AccessTables tables = rich_tables();
    const AccessEntry& remote_docs = tables.allowed.at("plugin:x|both")[1];
    const auto docs_page = PageOrigin::remote("https://docs.example/guide");

    EXPECT_FALSE(access_for_call(tables, "plugin:x|banned", "main", "main", PageOrigin::local()));
    EXPECT_FALSE(access_for_call(tables, "plugin:x|absent", "main", "main", PageOrigin::local()));

    // The window label "any" does not match "main", so the local entry drops out. The remote one
    // fits through "doc-1" and the docs address.
    auto granted = access_for_call(tables, "plugin:x|both", "any", "doc-1", docs_page);
    ASSERT_TRUE(granted);
    EXPECT_EQ(*granted, std::vector<AccessEntry>{remote_docs});
    // Both entries fit a local page from the main window whose web view matches too? Only the
    // local one: the remote entry never fits a local page.
    granted = access_for_call(tables, "plugin:x|both", "main", "doc-1", PageOrigin::local());
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->size(), 1u);
    // Having no scope id identifies the local entry, since the remote one carries 7.
    EXPECT_FALSE(granted->front().scope_id);

    // "?" stands for exactly one character, so "doc-12" is one too long. The call after it has a
    // fitting label but the wrong host.
    EXPECT_FALSE(access_for_call(tables, "plugin:x|both", "any", "doc-12", docs_page));
    EXPECT_FALSE(access_for_call(tables, "plugin:x|both", "any", "doc-1",
                                 PageOrigin::remote("https://other.example/guide")));
}

// With app_permissions_declared set, commands without the plugin prefix go through the tables too:
// "greet" is refused in another window and the unlisted "farewell" is refused everywhere. With the
// compiled tables, where the flag is off, "greet" passes unlisted. The channel-data fetch stays
// exempt in both settings, even from window "x", which no entry names.
TEST(PermissionGateCheck, ChecksApplicationCommandsWhenTheyHavePermissions) {
    AccessTables tables;
    tables.app_permissions_declared = true;
    tables.allowed["greet"] = {AccessEntry{std::nullopt, {"main"}, {}, EntryOrigin{}}};
    PermissionGate gate(frontend(), {}, tables);
    EXPECT_TRUE(gate.check(request("greet", k_site), "main").admitted);
    EXPECT_EQ(gate.check(request("greet", k_site), "other").refusal,
              "Command greet not allowed by ACL");
    EXPECT_FALSE(gate.check(request("farewell", k_site), "main").admitted);
    EXPECT_TRUE(gate.check(request("plugin:__SHELL_CHANNEL__|fetch", k_site), "x").admitted);
}

struct UrlEntry {
    std::string url;
    // Lets whole ScopeLists of converted entries be compared in the expectations.
    bool operator==(const UrlEntry&) const = default;
};

// Holds a pointer to the counter so that copies of the reader share one count and the const call
// operator can still raise it. The count goes up before the value is checked, so failed
// conversions are included.
struct CountingReader {
    int* calls;
    Result<UrlEntry> operator()(const nlohmann::json& value) const {
        ++*calls;
        if (!value.is_object() || !value.contains("url") || !value["url"].is_string()) {
            return fail("expected an object with a url");
        }
        return UrlEntry{value["url"].get<std::string>()};
    }
};

// The count proves where the lists come from. The first request converts the four opener patterns,
// giving 4 calls; the second must return equal lists while the count stays at 4.
TEST(PermissionGateScopes, ConvertTheOpenerScopeOnceAndServeItFromTheCache) {
    const auto gate = compiled_gate();
    int calls = 0;
    const EntryReader<UrlEntry> reader = CountingReader{&calls};
    const ScopeLists<UrlEntry> expected{{{"mailto:*"}, {"tel:*"}, {"http://*"}, {"https://*"}}, {}};

    Result<ScopeLists<UrlEntry>> first = gate->global_scope<UrlEntry>("opener", reader);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, expected);
    EXPECT_EQ(calls, 4);

    Result<ScopeLists<UrlEntry>> second = gate->global_scope<UrlEntry>("opener", reader);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, expected);
    EXPECT_EQ(calls, 4);

    // A plugin without a global scope gets two empty lists.
    Result<ScopeLists<UrlEntry>> none = gate->global_scope<UrlEntry>("window", reader);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, ScopeLists<UrlEntry>{});
}

// The opener scope holds four values, but the count after two attempts is 2. Each attempt
// therefore stops at its first failing value, and the second attempt calls the reader again
// because the failure was not stored.
TEST(PermissionGateScopes, ReportAReaderFailureAndCacheNothing) {
    const auto gate = compiled_gate();
    int calls = 0;
    const EntryReader<std::string> picky = [&calls](const nlohmann::json&) -> Result<std::string> {
        ++calls;
        return fail("expected a string");
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        Result<ScopeLists<std::string>> scope = gate->global_scope<std::string>("opener", picky);
        ASSERT_FALSE(scope.ok());
        // The gate puts its own prefix before the reader's message.
        EXPECT_EQ(scope.error(), "error deserializing scope: expected a string");
    }
    EXPECT_EQ(calls, 2);
}

// Covers integer, floating-point, list, boolean, null, map and string values. The identity reader
// returns its input, so the result shows exactly what a real reader would be given.
TEST(PermissionGateScopes, ReaderSeesTheJsonFormOfEveryValueKind) {
    ScopeValue::Map map{{"n", ScopeValue(std::int64_t{-2})},
                        {"f", ScopeValue(0.5)},
                        {"l", ScopeValue(ScopeValue::List{ScopeValue(true), ScopeValue()})}};
    AccessTables tables;
    tables.global_scopes["kinds"] = ScopeLists<>{{ScopeValue(std::move(map))}, {ScopeValue("s")}};
    PermissionGate gate(frontend(), {}, tables);
    const EntryReader<nlohmann::json> identity = [](const nlohmann::json& value) {
        return Result<nlohmann::json>(value);
    };
    Result<ScopeLists<nlohmann::json>> scope = gate.global_scope("kinds", identity);
    ASSERT_TRUE(scope.ok());
    EXPECT_EQ(scope->allow, std::vector<nlohmann::json>{nlohmann::json::parse(
                                R"({"n": -2, "f": 0.5, "l": [true, null]})")});
    // Needed besides the equality check, because nlohmann::json treats -2 and -2.0 as equal and
    // would hide an integer that turned into a float.
    EXPECT_TRUE(scope->allow.front()["n"].is_number_integer());
    EXPECT_EQ(scope->deny, std::vector<nlohmann::json>{"s"});
}

// Scopes are merged in the order of the granted entries: id 7 gives "docs" and the denied
// "secret", the entry without an id adds nothing, and id 8 gives 3. The strings keep their quotes
// because dump() writes JSON text.
TEST(PermissionGateScopes, CommandScopesFollowTheGrantedEntries) {
    PermissionGate gate(frontend(), {}, rich_tables());
    int calls = 0;
    const EntryReader<std::string> as_text = [&calls](const nlohmann::json& value) {
        ++calls;
        return Result<std::string>(value.dump());
    };
    const std::vector<AccessEntry> granted = {
        AccessEntry{std::uint64_t{7}, {}, {}, EntryOrigin{}},
        AccessEntry{std::nullopt, {"main"}, {}, EntryOrigin{}},
        AccessEntry{std::uint64_t{8}, {}, {}, EntryOrigin{}},
    };
    const ScopeLists<std::string> expected{{"\"docs\"", "3"}, {"\"secret\""}};
    EXPECT_EQ(*gate.command_scope(granted, as_text), expected);
    EXPECT_EQ(*gate.command_scope(granted, as_text), expected);
    // Three values were converted on the first request, and the second added none, so the
    // converted command scopes were reused.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(*gate.command_scope({}, as_text), ScopeLists<std::string>{});
}

}  // namespace
}  // namespace velmora::manifest
