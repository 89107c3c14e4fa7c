/*
 * Works on path text through string_view slices. extname starts from basename, while join and
 * resolve only assemble one raw string and leave the folding of dots and repeated separators to
 * normalize. resolve then drops the trailing separator that normalize keeps.
 */
#include "shell/path_group/path_functions.hpp"

namespace velmora::shell::paths {
namespace {

// Stops at one character, so "///" becomes "/" and not an empty string; basename tests for exactly
// that.
std::string_view trim_trailing_separators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

std::string basename(std::string_view path, std::optional<std::string_view> ext) {
    path = trim_trailing_separators(path);
    if (path == "/") return "";
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext))
        name.remove_suffix(ext->size());
    return std::string(name);
}

std::string dirname(std::string_view path) {
    if (path.empty()) return ".";
    path = trim_trailing_separators(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    // "/a" has its slash at 0, so the parent is empty and "/" is returned; "a//b" leaves "a/",
    // which the loop cuts to "a".
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
    return parent.empty() ? "/" : std::string(parent);
}

std::string extname(std::string_view path) {
    const std::string name = basename(path);
    // Without this, the second dot of ".." would count as an extension.
    if (name == "..") return "";
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot);
}

bool is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = is_absolute(path);
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A kept ".." cannot be cancelled by another. "a/../../b" drops "a", keeps the second
            // ".." and gives "../b"; "/../b" gives "/b", as nothing lies above the root.
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!absolute) {
                kept.push_back(part);  // above the start of a relative path: keep it
            }
            continue;
        }
        kept.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    // Everything cancelled out: "a/.." gives "." and "a/../" gives "./".
    if (out.empty()) return absolute ? "/" : (trailing ? "./" : ".");
    if (trailing && out != "/") out += '/';
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        // A part that is itself "/" makes "//b" here, which normalize folds to "/b".
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view working_folder) {
    std::string resolved;
    // For "a", "/b", "c" this builds "c", then "/b/c", and stops before "a".
    for (auto part = parts.rbegin(); part != parts.rend() && !is_absolute(resolved); ++part) {
        if (part->empty()) continue;
        resolved = resolved.empty() ? *part : *part + "/" + resolved;
    }
    if (!is_absolute(resolved))
        resolved = std::string(working_folder) + (resolved.empty() ? "" : "/" + resolved);
    std::string normal = normalize(resolved);
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

}  // namespace velmora::shell::paths
