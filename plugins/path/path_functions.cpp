#include "plugins/path/path_functions.hpp"

namespace velmora::shell::paths {
namespace {

bool is_separator(PathStyle style, char c) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

char separator(PathStyle style) {
    return style == PathStyle::Windows ? '\\' : '/';
}

bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The root a path starts with, and where the rest begins.
struct Root {
    std::size_t length = 0;  // characters of the path the root takes
    std::string written;     // the root as the functions write it
    std::string device;      // Windows: "C:" or "\\server\share"; empty when none
    bool absolute = false;
};

Root windows_root(std::string_view path) {
    const auto sep = [&](std::size_t at) {
        return at < path.size() && is_separator(PathStyle::Windows, path[at]);
    };
    Root root;
    if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
        root.device = std::string(path.substr(0, 2));
        root.absolute = sep(2);
        root.length = root.absolute ? 3 : 2;
        root.written = root.device + (root.absolute ? "\\" : "");
        return root;
    }
    if (!sep(0)) return root;
    root.absolute = true;
    root.length = 1;
    root.written = "\\";
    // Two separators, a server name, separators and a share name make a UNC root; anything less
    // is a path under the current drive's root.
    if (!sep(1)) return root;
    std::size_t at = 2;
    const std::size_t server = at;
    while (at < path.size() && !sep(at)) ++at;
    if (at == server || at == path.size()) return root;
    const std::string_view server_name = path.substr(server, at - server);
    while (sep(at)) ++at;
    const std::size_t share = at;
    while (at < path.size() && !sep(at)) ++at;
    if (at == share) return root;
    root.device =
        "\\\\" + std::string(server_name) + "\\" + std::string(path.substr(share, at - share));
    root.written = root.device + "\\";
    root.length = at;
    return root;
}

Root root_of(PathStyle style, std::string_view path) {
    if (style == PathStyle::Windows) return windows_root(path);
    Root root;
    if (!path.empty() && path.front() == '/') {
        root.length = 1;
        root.written = "/";
        root.absolute = true;
    }
    return root;
}

std::string_view trim_trailing_separators(PathStyle style, std::string_view path) {
    while (!path.empty() && is_separator(style, path.back())) path.remove_suffix(1);
    return path;
}

std::string with_output_separators(PathStyle style, std::string text) {
    if (style == PathStyle::Windows)
        for (char& c : text)
            if (c == '/') c = '\\';
    return text;
}

bool same_device(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string strip_trailing_separator(PathStyle style, std::string path) {
    const std::size_t root = root_of(style, path).written.size();
    if (path.size() > root && is_separator(style, path.back())) path.pop_back();
    return path;
}

}  // namespace

std::string basename(PathStyle style, std::string_view path, std::optional<std::string_view> ext) {
    const Root root = root_of(style, path);
    const std::string_view rest = trim_trailing_separators(style, path.substr(root.length));
    std::size_t start = rest.size();
    while (start > 0 && !is_separator(style, rest[start - 1])) --start;
    std::string_view name = rest.substr(start);
    if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext))
        name.remove_suffix(ext->size());
    return std::string(name);
}

std::string dirname(PathStyle style, std::string_view path) {
    const Root root = root_of(style, path);
    const std::string_view rest = trim_trailing_separators(style, path.substr(root.length));
    std::size_t end = rest.size();
    while (end > 0 && !is_separator(style, rest[end - 1])) --end;
    const std::string_view parent = trim_trailing_separators(style, rest.substr(0, end));
    if (parent.empty()) return root.written.empty() ? "." : root.written;
    if (style == PathStyle::Posix)
        return std::string(path.substr(0, root.length)) + std::string(parent);
    std::size_t first = 0;
    while (is_separator(style, parent[first])) ++first;
    return with_output_separators(style, root.written + std::string(parent.substr(first)));
}

std::string extname(PathStyle style, std::string_view path) {
    const std::string name = basename(style, path);
    if (name == "..") return "";
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot);
}

bool is_absolute(PathStyle style, std::string_view path) {
    return root_of(style, path).absolute;
}

std::string normalize(PathStyle style, std::string_view path) {
    if (path.empty()) return ".";
    const Root root = root_of(style, path);
    const std::string_view rest = path.substr(root.length);
    const bool trailing = !rest.empty() && is_separator(style, rest.back());
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !is_separator(style, rest[end])) ++end;
        const std::string_view part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!root.absolute) {
                kept.push_back(part);  // above the start of a relative path: keep it
            }
            continue;
        }
        kept.push_back(part);
    }
    std::string tail;
    for (const std::string_view part : kept) {
        if (!tail.empty()) tail += separator(style);
        tail += part;
    }
    if (tail.empty()) {
        if (root.absolute) return root.written;
        tail = ".";
    }
    if (trailing) tail += separator(style);
    return root.written + tail;
}

std::string join(PathStyle style, const std::vector<std::string>& parts) {
    std::string joined;
    const std::string* first = nullptr;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (first == nullptr) first = &part;
        if (!joined.empty()) joined += separator(style);
        joined += part;
    }
    if (first == nullptr) return ".";
    const auto sep = [&](std::size_t at) { return is_separator(style, (*first)[at]); };
    const bool starts_share = first->size() > 2 && sep(0) && sep(1) && !sep(2);
    if (style == PathStyle::Windows && !starts_share) {
        // Only the first part may start a UNC root: separators that meet at the start from
        // several parts ("\", "\server") make one.
        std::size_t leading = 0;
        while (leading < joined.size() && is_separator(style, joined[leading])) ++leading;
        if (leading > 1) joined.erase(0, leading - 1);
    }
    return normalize(style, joined);
}

std::string resolve(PathStyle style, const std::vector<std::string>& parts,
                    std::string_view working_folder) {
    if (style == PathStyle::Posix) {
        std::string resolved;
        for (auto part = parts.rbegin(); part != parts.rend() && !is_absolute(style, resolved);
             ++part) {
            if (part->empty()) continue;
            resolved = resolved.empty() ? *part : *part + "/" + resolved;
        }
        if (!is_absolute(style, resolved))
            resolved = std::string(working_folder) + (resolved.empty() ? "" : "/" + resolved);
        return strip_trailing_separator(style, normalize(style, resolved));
    }

    std::string device;
    std::string tail;
    bool absolute = false;
    const auto take = [&](std::string_view part) {
        const Root root = windows_root(part);
        if (!root.device.empty()) {
            // A part on another drive than the parts after it does not lead to them.
            if (!device.empty() && !same_device(root.device, device)) return;
            if (device.empty()) device = root.device;
        }
        if (absolute) return;
        const std::string_view rest = part.substr(root.length);
        if (!rest.empty())
            tail = tail.empty() ? std::string(rest) : std::string(rest) + "\\" + tail;
        absolute = root.absolute;
    };
    for (auto part = parts.rbegin(); part != parts.rend() && !(absolute && !device.empty()); ++part)
        if (!part->empty()) take(*part);
    if (!absolute || device.empty()) {
        const Root working = windows_root(working_folder);
        if (device.empty() || same_device(device, working.device)) {
            take(working_folder);
        } else {
            absolute = true;  // a bare drive elsewhere: that drive's root
        }
    }
    return strip_trailing_separator(style,
                                    normalize(style, device + (absolute ? "\\" : "") + tail));
}

}  // namespace velmora::shell::paths
