/*
 * Checks how scope entries are read from JSON and how they decide on addresses and paths. An entry
 * pairs a pattern with a rule on the program that may open it; a request needs a matching allow
 * entry and no matching deny entry. Control characters are refused whatever the patterns say.
 * Success is an empty outcome, and a refusal repeats the request in its text.
 */
#include "plugins/opener/scope.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::opener {
namespace {

using nlohmann::json;

// Turns a JSON literal into an entry for tests that build a scope by hand; the entry is expected
// to be readable.
ScopeEntry entry(const json& value) {
    Result<ScopeEntry> read = read_scope_entry(value);
    EXPECT_TRUE(read) << value.dump();
    return *read;
}

// The application's own scope: the four address patterns, no program.
Scope compiled_scope() {
    Scope scope;
    // No entry has an "app" key, so these admit the default handler and refuse any named program.
    for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
        scope.allow.push_back(entry({{"url", pattern}}));
    }
    return scope;
}

TEST(OpenerScope, AddressesAgainstTheCompiledScope) {
    struct Case {
        std::string url;
        std::optional<std::string> with;
        std::string outcome;  // empty when admitted
    };
    const Case cases[] = {
        {"https://example.com/a/b?c#d", std::nullopt, ""},
        {"http://example.com", std::nullopt, ""},
        {"mailto:someone@example.com", std::nullopt, ""},
        {"tel:+4912345", std::nullopt, ""},
        {"https://example.com", "firefox",
         "Not allowed to open url https://example.com with firefox"},
        {"HTTPS://example.com", std::nullopt, "Not allowed to open url HTTPS://example.com"},
        {"file:///etc/passwd", std::nullopt, "Not allowed to open url file:///etc/passwd"},
        {"javascript:alert(1)", std::nullopt, "Not allowed to open url javascript:alert(1)"},
        {" https://example.com", std::nullopt, "Not allowed to open url  https://example.com"},
        {"", std::nullopt, "Not allowed to open url "},
        // A control character is refused before any pattern sees the address: the desktop
        // would launch something other than what matched.
        {std::string("http://x/\0--foo", 15), std::nullopt,
         std::string("Not allowed to open url http://x/\0--foo", 39)},
        {"https://example.com/\n--x", std::nullopt,
         "Not allowed to open url https://example.com/\n--x"},
        {"https://example.com/\x1b[2J", std::nullopt,
         "Not allowed to open url https://example.com/\x1b[2J"},
        {"https://example.com/\x7f", std::nullopt,
         "Not allowed to open url https://example.com/\x7f"},
        // The C1 controls in UTF-8, at both ends and NEL and CSI between; the letters and the
        // no-break space just past them are admitted.
        {"https://example.com/\xc2\x80", std::nullopt,
         "Not allowed to open url https://example.com/\xc2\x80"},
        {"https://example.com/\xc2\x85--x", std::nullopt,
         "Not allowed to open url https://example.com/\xc2\x85--x"},
        {"https://example.com/\xc2\x9b[2J", std::nullopt,
         "Not allowed to open url https://example.com/\xc2\x9b[2J"},
        {"https://example.com/\xc2\x9f", std::nullopt,
         "Not allowed to open url https://example.com/\xc2\x9f"},
        {"https://example.com/caf\xc3\xa9/\xc2\xa0", std::nullopt, ""},
    };
    const Scope scope = compiled_scope();
    for (const Case& c : cases) {
        const Status status = check_url(scope, c.url, c.with);
        EXPECT_EQ(status ? "" : status.error(), c.outcome) << c.url;
    }
}

TEST(OpenerScope, DenyWinsAndProgramRulesDecideWith) {
    Scope scope;
    // With "app" true the entry admits the default handler as well as any named program.
    scope.allow.push_back(entry({{"url", "https://*"}, {"app", true}}));
    // A named app admits that program alone, compared with case, and not the default handler.
    scope.allow.push_back(entry({{"url", "tel:*"}, {"app", "dialer"}}));
    // With "app" false the entry admits nothing, with or without a program, though its pattern
    // matches.
    scope.allow.push_back(entry({{"url", "mailto:*"}, {"app", false}}));
    scope.deny.push_back(entry({{"url", "https://blocked.example/*"}, {"app", true}}));

    EXPECT_TRUE(check_url(scope, "https://a.example", std::nullopt));
    EXPECT_TRUE(check_url(scope, "https://a.example", "any"));
    EXPECT_FALSE(check_url(scope, "https://blocked.example/x", std::nullopt));
    EXPECT_TRUE(check_url(scope, "tel:1", "dialer"));
    EXPECT_FALSE(check_url(scope, "tel:1", "Dialer"));
    // The https entry would admit the default handler, but its pattern does not match: address and
    // program have to be admitted by the same entry.
    EXPECT_FALSE(check_url(scope, "tel:1", std::nullopt));
    EXPECT_FALSE(check_url(scope, "mailto:a@b", std::nullopt));
    EXPECT_FALSE(check_url(scope, "mailto:a@b", "mail"));
}

TEST(OpenerScope, PathsNeedAPathEntryAndAnAdmittedProgram) {
    // The compiled scope holds address patterns only, so every path is refused, whether or not a
    // program is named.
    EXPECT_EQ(check_path(compiled_scope(), "/tmp/x", std::nullopt).error(),
              "Not allowed to open path /tmp/x");
    EXPECT_EQ(check_path(compiled_scope(), "/tmp/x", "gedit").error(),
              "Not allowed to open path /tmp/x with gedit");

    Scope scope;
    scope.allow.push_back(entry({{"path", "/home/*"}}));
    scope.deny.push_back(entry({{"path", "/home/*/.ssh/*"}}));
    EXPECT_TRUE(check_path(scope, "/home/a/notes.txt", std::nullopt));
    EXPECT_FALSE(check_path(scope, "/home/a/.ssh/id", std::nullopt));
    // The path is admitted, but its entry says nothing about programs, so naming one is refused.
    EXPECT_FALSE(check_path(scope, "/home/a/notes.txt", "gedit"));
    // An entry with "app" and no path is enough to turn the refusal just above into an admission.
    scope.allow.push_back(entry({{"app", true}}));
    EXPECT_TRUE(check_path(scope, "/home/a/notes.txt", "gedit"));
    // The scope admits both, but what is launched would not be what was checked.
    EXPECT_EQ(check_path(scope, std::string("/home/a/x\0y", 11), std::nullopt).error(),
              std::string("Not allowed to open path /home/a/x\0y", 36));
    // The program name gets the same control character check as the path, even though "app" true
    // would admit any name. The length 56 is 25 for the opening, 17 for the path, 6 for " with "
    // and 8 for the name.
    EXPECT_EQ(check_path(scope, "/home/a/notes.txt", std::string("gedit\0-x", 8)).error(),
              std::string("Not allowed to open path /home/a/notes.txt with gedit\0-x", 56));
    // The two bytes are U+0085 in UTF-8, a control character that a check of single ASCII bytes
    // would not catch.
    EXPECT_EQ(check_path(scope, "/home/a/x\xc2\x85y", std::nullopt).error(),
              "Not allowed to open path /home/a/x\xc2\x85y");
}

TEST(OpenerScope, UnreadableEntriesAreRefused) {
    // Covers values that are not objects and known keys holding the wrong type. The fourth has a
    // good url, so a bad "app" alone is enough to refuse an entry.
    for (const json& value : {json(nullptr), json("https://*"), json({{"url", 5}}),
                              json({{"url", "x"}, {"app", 3}}), json({{"path", true}})}) {
        EXPECT_FALSE(read_scope_entry(value)) << value.dump();
    }
    // An empty object is readable, by contrast, and counts as a path entry.
    EXPECT_EQ(entry(json::object()).kind, ScopeEntry::Kind::Path);
}

}  // namespace
}  // namespace velmora::opener
