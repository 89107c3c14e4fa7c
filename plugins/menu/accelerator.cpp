/*
 * Parses a written shortcut into modifier flags and one key name in a fixed spelling. The text is
 * cut at its plus signs; the parts before the last must be modifiers, and the last must be a key.
 * Modifiers set flags on the accelerator as they are met, while the key goes through a lookup that
 * folds different spellings into one name. The first part that does not fit ends the parse with a
 * message quoting the whole text.
 */
#include "plugins/menu/accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace velmora::shell {
namespace {

// The cast to unsigned char matters, since std::tolower is undefined for negative char values.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Returns false when `token` is not a modifier.
bool apply_modifier(const std::string& token, host::Accelerator& accelerator) {
    // Command is the Control key of desktops other than macOS.
    static const std::array<std::string_view, 6> control = {
        "cmdorctrl", "commandorcontrol", "cmdorcontrol", "commandorctrl", "ctrl", "control"};
    // A plain "cmd" or "command" sets super, while the combined forms such as "cmdorctrl" set
    // control. Tokens must arrive in lower case to match either list.
    static const std::array<std::string_view, 4> super = {"super", "cmd", "command", "meta"};
    if (std::find(control.begin(), control.end(), token) != control.end()) {
        accelerator.control = true;
    } else if (std::find(super.begin(), super.end(), token) != super.end()) {
        accelerator.super = true;
    } else if (token == "shift") {
        accelerator.shift = true;
    } else if (token == "alt" || token == "option") {
        accelerator.alt = true;
    } else {
        return false;
    }
    return true;
}

// Gives the one spelling used for a key, or nullopt when it is unknown: "n", "N" and "KeyN" all
// become "N". The tests run from single characters through patterned names to the table.
std::optional<std::string> key_name(std::string_view written) {
    const std::string token = lower(written);
    if (written.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(written[0]);
        if (std::isalnum(c)) return std::string(1, static_cast<char>(std::toupper(c)));
        // Punctuation stands for itself. A single character outside this set is refused here and
        // does not reach the table.
        if (std::string_view("+-=,./;'[]\\`").find(static_cast<char>(c)) != std::string_view::npos)
            return std::string(written);
        return std::nullopt;
    }
    // Key codes as the browser's KeyboardEvent.code names them.
    if (token.size() == 4 && token.starts_with("key") &&
        std::isalpha(static_cast<unsigned char>(token[3])))
        return std::string(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(token[3]))));
    if (token.size() == 6 && token.starts_with("digit") &&
        std::isdigit(static_cast<unsigned char>(token[5])))
        return std::string(1, token[5]);
    // Function keys from F1 to F24, so "f12" gives "F12" while "f0", "f05" and "f25" are refused.
    // With at most two digits, std::stoi cannot overflow. The early return for a non-number is
    // harmless to the table, which has no name this short starting with f.
    if (token.size() >= 2 && token.size() <= 3 && token[0] == 'f') {
        const std::string number = token.substr(1);
        if (std::all_of(number.begin(), number.end(),
                        [](unsigned char c) { return std::isdigit(c); })) {
            const int n = std::stoi(number);
            if (n >= 1 && n <= 24 && number[0] != '0') return "F" + number;
        }
        return std::nullopt;
    }
    // Names are compared with the lower-case token, so a new entry must be in lower case on the
    // left. Several names may share a key, as "esc" and "escape" do.
    static const std::vector<std::pair<std::string_view, std::string_view>> names = {
        {"enter", "Enter"},
        {"return", "Enter"},
        {"escape", "Escape"},
        {"esc", "Escape"},
        {"tab", "Tab"},
        {"space", "Space"},
        {"backspace", "Backspace"},
        {"delete", "Delete"},
        {"del", "Delete"},
        {"insert", "Insert"},
        {"home", "Home"},
        {"end", "End"},
        {"pageup", "PageUp"},
        {"pagedown", "PageDown"},
        {"up", "Up"},
        {"down", "Down"},
        {"left", "Left"},
        {"right", "Right"},
        {"arrowup", "Up"},
        {"arrowdown", "Down"},
        {"arrowleft", "Left"},
        {"arrowright", "Right"},
        {"plus", "+"},
        {"minus", "-"},
        {"equal", "="},
        {"comma", ","},
        {"period", "."},
        {"slash", "/"},
        {"semicolon", ";"},
        {"quote", "'"},
        {"bracketleft", "["},
        {"bracketright", "]"},
        {"backslash", "\\"},
        {"backquote", "`"},
    };
    for (const auto& [name, key] : names)
        if (token == name) return std::string(key);
    return std::nullopt;
}

}  // namespace

Result<host::Accelerator> parse_accelerator(std::string_view text) {
    const auto invalid = [&](const std::string& why) {
        return fail("invalid accelerator \"" + std::string(text) + "\": " + why);
    };
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    // The bound includes text.size() so that a trailing separator yields a last, empty part:
    // "Ctrl+" becomes "Ctrl" and "", reported as a missing key. Empty text likewise gives one
    // empty part, so tokens.back() is valid below.
    while (start <= text.size()) {
        std::size_t plus = text.find('+', start);
        // "Ctrl++": a "+" right after a separator at the end is the key itself.
        if (plus == start && plus + 1 == text.size() && !tokens.empty())
            plus = std::string_view::npos;
        // For "Ctrl++" the first part ends at 4 and the second starts at 5, where the plus is the
        // key; it then runs to the end, and start becomes 7, past the size of 6, which stops the
        // loop.
        if (plus == std::string_view::npos) plus = text.size();
        tokens.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    host::Accelerator accelerator;
    // Leaves out the last part. A key on its own, such as "F5", therefore passes with no
    // modifiers, and a modifier written twice just sets its flag again.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const std::string token = lower(tokens[i]);
        if (token.empty()) return invalid("an empty part");
        if (!apply_modifier(token, accelerator))
            return invalid("unknown modifier " + std::string(tokens[i]));
    }
    const std::string_view last = tokens.back();
    if (last.empty()) return invalid("no key");
    // Tried as a modifier only to give "Ctrl+Shift" a clearer message than an unknown key. The
    // flag it may set is dropped with the failed result.
    if (apply_modifier(lower(last), accelerator)) return invalid("no key after the modifiers");
    std::optional<std::string> key = key_name(last);
    if (!key) return invalid("unknown key " + std::string(last));
    accelerator.key = std::move(*key);
    return accelerator;
}

}  // namespace velmora::shell
