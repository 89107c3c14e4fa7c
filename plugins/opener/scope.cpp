#include "plugins/opener/scope.hpp"

#include <algorithm>
#include <string_view>

#include "support/wildcard.hpp"

namespace velmora::opener {
namespace {

bool admits(const ProgramRule& rule, const std::optional<std::string>& with) {
    if (std::holds_alternative<std::nullptr_t>(rule)) return !with;
    if (const bool* any = std::get_if<bool>(&rule)) return *any;
    return with && *with == std::get<std::string>(rule);
}

bool matches_url(const ScopeEntry& entry, const std::string& url,
                 const std::optional<std::string>& with) {
    return entry.kind == ScopeEntry::Kind::Url && wildcard_match(*entry.pattern, url) &&
           admits(entry.app, with);
}

// Path entries without a path take no part in the file-system scope.
bool matches_path(const ScopeEntry& entry, const std::string& path) {
    return entry.kind == ScopeEntry::Kind::Path && entry.pattern &&
           wildcard_match(*entry.pattern, path);
}

// A control character (a NUL above all) may cut or change what the desktop launches, so what
// passed the scope would not be what runs: C0 and DEL, and the C1 controls U+0080 to U+009F,
// which UTF-8 writes as C2 80 to C2 9F.
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

bool has_control_character(std::string_view target, const std::optional<std::string>& with) {
    return has_control_character(target) || (with && has_control_character(*with));
}

std::string refusal(const char* what, const std::string& text,
                    const std::optional<std::string>& with) {
    std::string message = std::string("Not allowed to open ") + what + " " + text;
    if (with) message += " with " + *with;
    return message;
}

}  // namespace

Result<ScopeEntry> read_scope_entry(const nlohmann::json& value) {
    if (!value.is_object()) return fail("invalid opener scope entry: expected an object");
    ScopeEntry entry;
    if (const auto url = value.find("url"); url != value.end()) {
        if (!url->is_string()) return fail("invalid opener scope entry: `url` must be a string");
        entry.kind = ScopeEntry::Kind::Url;
        entry.pattern = url->get<std::string>();
    } else {
        entry.kind = ScopeEntry::Kind::Path;
        if (const auto path = value.find("path"); path != value.end() && !path->is_null()) {
            if (!path->is_string()) {
                return fail("invalid opener scope entry: `path` must be a string");
            }
            entry.pattern = path->get<std::string>();
        }
    }
    if (const auto app = value.find("app"); app != value.end()) {
        if (app->is_boolean()) {
            entry.app = app->get<bool>();
        } else if (app->is_string()) {
            entry.app = app->get<std::string>();
        } else if (!app->is_null()) {
            return fail("invalid opener scope entry: `app` must be null, a boolean or a string");
        }
    }
    return entry;
}

Scope combine(const Scope& command, const Scope& global) {
    Scope scope = command;
    scope.allow.insert(scope.allow.end(), global.allow.begin(), global.allow.end());
    scope.deny.insert(scope.deny.end(), global.deny.begin(), global.deny.end());
    return scope;
}

Status check_url(const Scope& scope, const std::string& url,
                 const std::optional<std::string>& with) {
    if (has_control_character(url, with)) return fail(refusal("url", url, with));
    const auto match = [&](const ScopeEntry& entry) { return matches_url(entry, url, with); };
    if (std::any_of(scope.deny.begin(), scope.deny.end(), match) ||
        std::none_of(scope.allow.begin(), scope.allow.end(), match)) {
        return fail(refusal("url", url, with));
    }
    return Ok{};
}

Status check_path(const Scope& scope, const std::string& path,
                  const std::optional<std::string>& with) {
    if (has_control_character(path, with)) return fail(refusal("path", path, with));
    const auto match = [&](const ScopeEntry& entry) { return matches_path(entry, path); };
    const bool in_file_scope = std::none_of(scope.deny.begin(), scope.deny.end(), match) &&
                               std::any_of(scope.allow.begin(), scope.allow.end(), match);
    const bool program_admitted =
        std::any_of(scope.allow.begin(), scope.allow.end(),
                    [&](const ScopeEntry& entry) { return admits(entry.app, with); });
    if (!in_file_scope || !program_admitted) return fail(refusal("path", path, with));
    return Ok{};
}

}  // namespace velmora::opener
