#include "shell/builtin_groups.hpp"

#include <array>

namespace velmora::shell {

std::vector<Plugin> builtin_groups() {
    static constexpr std::array k_names = {"path", "event",     "window", "webview",
                                           "app",  "resources", "image",  "menu"};
    std::vector<Plugin> groups;
    groups.reserve(k_names.size());
    for (const char* name : k_names) groups.push_back(Plugin{name, {}, {}, {}});
    return groups;
}

}  // namespace velmora::shell
