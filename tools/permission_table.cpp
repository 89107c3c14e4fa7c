// Writes, as JSON on standard output, what the compiled permission set answers a page of the
// front end in the main window for every command the manifests list: null when allowed, the
// refusal text otherwise. The npm package's test double and the API reference read it, so
// neither carries a hand-made copy of the permission set. Also the identity the app group
// reports, which the test double answers by default.
#include <cstdlib>
#include <iostream>
#include <string>

#include "manifest/app_manifest.hpp"
#include "manifest/permissions/permission_gate.hpp"
#include "velmora/build_config.hpp"

namespace {

using velmora::manifest::GateCall;
using velmora::manifest::PermissionGate;

// The grant names this window and web view; the front end's own page calls from them.
constexpr std::string_view k_main_label = "main";

nlohmann::json answer(const PermissionGate& gate, const std::string& command) {
    const GateCall call{command, gate.frontend().str(), k_main_label};
    const auto admission = gate.check(call, k_main_label);
    return admission.admitted ? nlohmann::json(nullptr) : nlohmann::json(admission.refusal);
}

}  // namespace

int main() {
    auto frontend = velmora::Url::parse(velmora::build_config::frontend_url);
    if (!frontend) {
        std::cerr << "the configured front-end address does not parse\n";
        return EXIT_FAILURE;
    }
    auto gate = PermissionGate::compiled(*frontend);
    if (!gate) {
        std::cerr << "the compiled permission set does not expand: " << gate.error() << '\n';
        return EXIT_FAILURE;
    }
    auto manifest = velmora::manifest::build_manifest();
    if (!manifest) {
        std::cerr << "the compiled manifest does not build: " << manifest.error() << '\n';
        return EXIT_FAILURE;
    }

    nlohmann::json commands = nlohmann::json::object();
    for (const auto& [key, permissions] : (*gate)->manifests()) {
        const std::string plugin = velmora::manifest::plugin_name(key);
        for (const auto& [identifier, rule] : permissions.rules) {
            for (const std::string& command : rule.allow_commands) {
                const std::string name = "plugin:" + plugin + "|" + command;
                commands[name] = answer(**gate, name);
            }
        }
    }
    // A plugin command no manifest lists is refused in the same words; `{command}` stands for
    // its name.
    const std::string probe = "plugin:{plugin}|{command}";
    std::string unlisted = answer(**gate, probe).get<std::string>();
    unlisted.replace(unlisted.find(probe), probe.size(), "{command}");

    const nlohmann::json table = {
        {"window", k_main_label},
        {"webview", k_main_label},
        {"appCommandsChecked", (*gate)->app_permissions_declared()},
        {"unlistedRefusal", unlisted},
        {"commands", commands},
        {"app",
         {{"name", manifest->package.name},
          {"version", manifest->identity.version},
          {"identifier", manifest->identity.identifier},
          {"shellVersion", velmora::build_config::shell_version}}},
    };
    std::cout << table.dump(2) << '\n';
    return EXIT_SUCCESS;
}
