#include "app/run.hpp"

#include <cstdlib>
#include <vector>

#include "app/diagnostics.hpp"
#include "app/main_window.hpp"
#include "app/manifest_worker.hpp"
#include "bridge/opener/opener_plugin.hpp"
#include "bridge/router.hpp"
#include "host/platform.hpp"
#include "manifest/fixed_runtime.hpp"
#include "shell/builtin_groups.hpp"

namespace velmora::app {
namespace {

constexpr const char* k_browser_folder_variable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

void set_fixed_runtime_folder(const manifest::AppManifest& manifest) {
    const auto folder = manifest::browser_executable_folder(
        manifest.packaging.webview_install_mode, host::executable_folder());
    if (folder) host::set_environment_variable(k_browser_folder_variable, *folder);
}

}  // namespace

StartupOptions shipped_options() { return StartupOptions{host::default_runtime_probe()}; }

void run(const StartupOptions& options) {
    // The shell's defaults: a router whose application-command handler takes nothing.
    bridge::Router router;
    std::vector<shell::Plugin> plugins;

    plugins.push_back(bridge::opener::opener_plugin(bridge::opener::LinkHandling::OpenExternally));

    const manifest::AppManifest manifest =
        assemble_manifest(host::run_on_thread, [] { return manifest::build_manifest(); });
    set_fixed_runtime_folder(manifest);

    auto loop = host::create_event_loop(options.runtime_probe);
    if (!loop) exit_fatally(run_failure(loop.error()));
    host::Host& host = **loop;

    for (shell::Plugin& group : shell::builtin_groups()) {
        if (group.initialize) {
            const Status started = group.initialize(manifest.plugin_settings(group.name));
            if (!started) exit_fatally(run_failure(plugin_failure(group.name, started.error())));
        }
        router.register_plugin(group.name, std::move(group.handler));
    }

    for (shell::Plugin& plugin : plugins) {
        const Status started = plugin.initialize
                                   ? plugin.initialize(manifest.plugin_settings(plugin.name))
                                   : Status(Ok{});
        if (!started) exit_fatally(run_failure(plugin_failure(plugin.name, started.error())));
        router.register_plugin(plugin.name, std::move(plugin.handler));
    }

    const int status = host.run([&] {
        for (const manifest::WindowRecord& record : manifest.app.windows) {
            if (!record.create) continue;
            WebViewPreparation preparation;
            preparation.hooks.hold_close = [](const std::string&) { return false; };
            const Status created = create_window(host, manifest, record, std::move(preparation));
            if (!created) exit_fatally(setup_failure("runtime error: " + created.error()));
        }
    });
    std::exit(status);
}

}  // namespace velmora::app
