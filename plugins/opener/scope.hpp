#pragma once
// The opener's scope: which addresses and paths a page may open, and with which program.
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "manifest/permissions/scope_value.hpp"
#include "support/result.hpp"

namespace velmora::opener {

// Which named programs (`with`) an entry admits: null admits only calls without one, true any,
// false none, a text exactly that program.
using ProgramRule = std::variant<std::nullptr_t, bool, std::string>;

struct ScopeEntry {
    enum class Kind { Url, Path };
    Kind kind = Kind::Url;
    // The glob pattern of a URL entry, or the optional path pattern of a path entry.
    std::optional<std::string> pattern;
    ProgramRule app = nullptr;
};

using Scope = manifest::ScopeLists<ScopeEntry>;

// Reads one entry: an object with `url` (a URL entry) or else a path entry with optional `path`;
// both take an optional `app`.
Result<ScopeEntry> read_scope_entry(const nlohmann::json& value);

// The command's own lists come first, then the opener's global ones.
Scope combine(const Scope& command, const Scope& global);

// Deny entries first, then allow entries; refuses with the page's texts.
Status check_url(const Scope& scope, const std::string& url,
                 const std::optional<std::string>& with);
Status check_path(const Scope& scope, const std::string& path,
                  const std::optional<std::string>& with);

}  // namespace velmora::opener
