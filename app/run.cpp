#include "app/run.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "app/application_commands.hpp"
#include "app/bridge_hooks.hpp"
#include "app/diagnostics.hpp"
#include "app/main_window.hpp"
#include "app/manifest_worker.hpp"
#include "bridge/bridge.hpp"
#include "bridge/invoke_key.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/router.hpp"
#include "host/instance_name.hpp"
#include "host/platform.hpp"
#include "manifest/fixed_runtime.hpp"
#include "manifest/permissions/permission_gate.hpp"
#include "plugins/builtin_plugins.hpp"
#include "plugins/menu/menu_bars.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "plugins/path/base_directories.hpp"
#include "shell/command_table.hpp"
#include "shell/events/events.hpp"
#include "shell/page_delivery.hpp"
#include "shell/resource_table.hpp"
#include "shell/window_events.hpp"
#include "support/worker_pool.hpp"

namespace velmora::app {
namespace {

constexpr const char* k_browser_folder_variable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// Sets the variable that WebView2 consults for its browser folder, so it has to run before a web
// view environment is created. When the install mode yields no folder, an inherited value stays in
// effect.
void set_fixed_runtime_folder(const manifest::AppManifest& manifest) {
    const auto folder = manifest::browser_executable_folder(manifest.packaging.webview_install_mode,
                                                            host::executable_folder());
    if (folder) host::set_environment_variable(k_browser_folder_variable, *folder);
}

bridge::PageScriptSettings script_settings(const manifest::AppManifest& manifest,
                                           const manifest::WindowRecord& record,
                                           const std::string& invoke_key,
                                           const std::string& message_seal) {
    const host::PagePlatform platform = host::page_platform();
    bridge::PageScriptSettings settings;
    settings.os_name = platform.os_name;
    settings.invoke_key = invoke_key;
    settings.message_seal = message_seal;
    // Each window holds one web view, and both carry the window record's label.
    settings.window_label = record.label;
    settings.webview_label = record.label;
    settings.use_https_scheme = record.use_https_scheme;
    settings.freeze_prototype = manifest.app.security.freeze_prototype;
    settings.shared_script_world = !platform.bridge_script_world;
    settings.drag_drop_enabled = record.drag_drop_enabled;
    settings.message_handler_name = host::k_message_handler_name;
    settings.path_separator = platform.path_separator;
    settings.path_delimiter = platform.path_delimiter;
    return settings;
}

std::vector<std::string> document_scripts(const manifest::AppManifest& manifest,
                                          const bridge::PageScriptSettings& settings,
                                          const std::vector<shell::Plugin>& plugins) {
    // These views borrow the plugins' script text, so the plugins must stay unchanged until the
    // rendering below is done.
    std::vector<std::string_view> plugin_scripts;
    for (const shell::Plugin& plugin : plugins)
        plugin_scripts.insert(plugin_scripts.end(), plugin.page_scripts.begin(),
                              plugin.page_scripts.end());

    std::vector<std::string> scripts{bridge::render_webview_layer_script()};
    for (std::string& script :
         bridge::render_page_scripts(settings, plugin_scripts, manifest.global_page_api_scripts))
        scripts.push_back(std::move(script));
    return scripts;
}

// What a page made lives as long as its document and its window.
struct PageState {
    shell::Events& events;
    shell::CloseRequests& close_requests;
    shell::ResourceTable& resources;
    shell::MenuBars& menu_bars;
    bridge::Bridge& bridge;
    // The plugins' own hooks for a document that goes.
    const std::vector<std::function<void(const std::string&)>>& plugin_forgetters;
};

void forget_plugin_state(const PageState& page, const std::string& label) {
    page.menu_bars.forget_webview(label);
    page.resources.forget_webview(label);
    for (const auto& forget : page.plugin_forgetters) forget(label);
}

// Everything the document of `label` registered goes with it.
void forget_document(const PageState& page, const std::string& label) {
    page.events.forget_webview(label);
    forget_plugin_state(page, label);
    page.close_requests.reset(label);
    page.bridge.document_committed(label);
}

// Window events and close requests reach the page's listeners; a new document starts with none,
// with nothing left in the channel-data queue by the document before, and with no reply to a
// call the document before made.
void connect_window_hooks(host::WebViewHooks& hooks, PageState page) {
    hooks.window_event = [page](const std::string& label, const host::WindowEvent& event) {
        shell::emit_window_event(page.events, label, event);
        if (event.kind == host::WindowEvent::Kind::Destroyed) forget_plugin_state(page, label);
    };
    hooks.hold_close = [page](const std::string& label) { return page.close_requests.hold(label); };
    hooks.document_committed = [page](const std::string& label) { forget_document(page, label); };
    hooks.webview_closed = [page](const std::string& label) {
        page.bridge.channel_data().webview_closed(label);
    };
}

// A page whose web process died is forgotten like one that was navigated away from, and the
// calls it had in flight are rejected. Each failure is one line on the standard error stream.
void connect_page_failure_hooks(host::WebViewHooks& hooks, PageState page, bridge::Bridge& bridge) {
    hooks.page_process_ended = [page, &bridge](const std::string& label, const std::string& reason,
                                               bool reloading) {
        const std::size_t rejected = bridge.page_process_ended(label);
        forget_document(page, label);
        write_diagnostic("web view " + label + ": the page's web process " + reason + "; " +
                         std::to_string(rejected) + " calls in flight rejected; " +
                         (reloading ? "reloading the page"
                                    : "it keeps failing, so the window shows the failure and "
                                      "stops reloading"));
    };
    hooks.load_failed = [](const std::string& label, const std::string& address,
                           const std::string& error) {
        // The query and fragment may carry what the page would not want in a log.
        const std::string shown = address.substr(0, address.find_first_of("?#"));
        write_diagnostic("web view " + label + ": could not load " + shown + ": " + error +
                         "; the window shows the failure and retries");
    };
}

// A second launch on the profile of a running process hands over to it: two processes on one
// profile would each keep their own copy of the page's stored data and overwrite the other's.
bool handed_over_to_running_instance(host::Host& host, const manifest::AppManifest& manifest) {
    for (const manifest::WindowRecord& record : manifest.app.windows) {
        if (!record.create) continue;
        const auto folder = window_data_folder(manifest, record);
        return folder && host.hand_over_to_running_instance(
                             host::instance_name(manifest.identity.identifier, *folder));
    }
    return false;
}

std::size_t worker_count() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns 0 or 1 into 2,
    // leaves 3 as it is and cuts 16 to 4.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

}  // namespace

StartupOptions shipped_options() {
    return StartupOptions{host::default_runtime_probe(), application_commands(), {}};
}

void run(const StartupOptions& options) {
    // The shell's defaults: a router whose application-command handler takes nothing.
    bridge::Router router;
    std::vector<shell::Plugin> plugins;

    plugins.push_back(opener::opener_plugin(opener::LinkHandling::OpenExternally));

    manifest::AppManifest manifest =
        assemble_manifest(host::run_on_thread, [] { return manifest::build_manifest(); });
    // A development build opens developer tools for every window that does not turn them off.
    if (options.development.enabled)
        for (manifest::WindowRecord& record : manifest.app.windows)
            if (!record.devtools) record.devtools = true;
    set_fixed_runtime_folder(manifest);
    // Made once, before any page exists, and never written anywhere but the page scripts.
    const std::string invoke_key = bridge::make_invoke_key(host::random_key_bytes());
    // Made as the key is, from fresh random bytes, and kept as closely.
    const std::string message_seal = bridge::make_invoke_key(host::random_key_bytes());
    auto gate = manifest::PermissionGate::compiled(manifest.frontend.frontend_address);
    if (!gate) exit_fatally(run_failure(gate.error()));

    auto loop = host::create_event_loop(options.runtime_probe);
    if (!loop) exit_fatally(run_failure(loop.error()));
    host::Host& host = **loop;
    if (handed_over_to_running_instance(host, manifest)) std::exit(0);

    std::vector<shell::Plugin> builtins = shell::builtin_plugins();
    std::vector<std::function<void(const std::string&)>> plugin_forgetters;
    for (const std::vector<shell::Plugin>* list : {&builtins, &plugins})
        for (const shell::Plugin& plugin : *list)
            if (plugin.forget_webview) plugin_forgetters.push_back(plugin.forget_webview);
    for (shell::Plugin& builtin : builtins) {
        if (!builtin.initialize) continue;
        const Status started = builtin.initialize(manifest.plugin_settings(builtin.name));
        if (!started) exit_fatally(run_failure(plugin_failure(builtin.name, started.error())));
    }

    // Replies to posted calls go through the queue of emissions and channel messages, so that
    // the page sees them in the order they were made, and they are evaluated at once, behind
    // what is queued, rather than at the loop's next turn.
    shell::PageDelivery delivery(host);
    bridge::BridgeServices services;
    services.post = [&host](std::function<void()> task) { host.post(std::move(task)); };
    services.evaluate = [&delivery](const std::string& label, std::string script) {
        delivery.evaluate_now(label, std::move(script));
    };
    services.evaluate_queued = [&delivery] { delivery.evaluate_queued(); };
    services.has_webview = [&host](const std::string& label) { return host.has_webview(label); };
    services.diagnose = write_diagnostic;
    // Parses large bodies off the event loop; made before the bridge, so it outlives it.
    support::WorkerPool parsers(2);
    services.offload = [&parsers](std::function<void()> task) { parsers.submit(std::move(task)); };
    if (options.development.enabled && options.development.trace)
        services.trace = bridge::CallTrace{*options.development.trace, write_diagnostic};
    services.admit = [&gate](const bridge::Request& request) {
        // The calling web view's window carries the web view's own label.
        return (*gate)->check(bridge::gate_call(request), request.webview_label);
    };
    // Registers the channel facility.
    bridge::Bridge bridge(invoke_key, router, std::move(services));

    support::WorkerPool workers(worker_count());
    shell::Events events(delivery);
    shell::CloseRequests close_requests(events);
    shell::ResourceTable resources;
    shell::MenuBars menu_bars(host);
    shell::paths::DirectoryEnvironment directories =
        shell::paths::process_environment(manifest.identity.identifier);
    directories.executable_folder = host::executable_folder().value_or("");
    directories.known_folder = host::known_folder;
    shell::ShellServices shell_services{
        host,     **gate,    workers,   delivery,   events, bridge.channel_data(),
        manifest, resources, menu_bars, directories};
    for (shell::Plugin& builtin : builtins)
        shell::route_plugin(router, builtin.name, std::move(builtin.commands), shell_services);
    shell::route_application_commands(router, options.app_commands, shell_services);

    for (shell::Plugin& plugin : plugins) {
        const Status started = plugin.initialize
                                   ? plugin.initialize(manifest.plugin_settings(plugin.name))
                                   : Status(Ok{});
        if (!started) exit_fatally(run_failure(plugin_failure(plugin.name, started.error())));
        shell::route_plugin(router, plugin.name, std::move(plugin.commands), shell_services);
    }

    const int status = host.run([&] {
        for (const manifest::WindowRecord& record : manifest.app.windows) {
            if (!record.create) continue;
            WebViewPreparation preparation;
            preparation.console_to_stderr = options.development.enabled;
            const auto settings = script_settings(manifest, record, invoke_key, message_seal);
            preparation.every_frame_scripts = bridge::render_every_frame_scripts();
            preparation.document_start_scripts = document_scripts(manifest, settings, plugins);
            preparation.bridge_world_scripts = bridge::render_bridge_world_scripts(settings);
            preparation.message_seal = message_seal;
            preparation.hooks = bridge_hooks(bridge, invoke_key);
            const PageState page{events,    close_requests, resources,
                                 menu_bars, bridge,         plugin_forgetters};
            connect_window_hooks(preparation.hooks, page);
            connect_page_failure_hooks(preparation.hooks, page, bridge);
            const Status created = create_window(host, manifest, record, std::move(preparation));
            if (!created) exit_fatally(setup_failure("runtime error: " + created.error()));
        }
    });
    std::exit(status);
}

}  // namespace velmora::app
