/*
 * Decides whether a bridge call is admitted, and finds the raw scope lists that the header's
 * templates convert and cache. A call's page address is classified as local or remote, then the
 * access tables are searched by command, labels and origin. The entries found travel in the
 * admission, and their scope ids later lead to the command scopes. The queries here lock for
 * themselves, but the two private scope lookups do not, because the templates call them with the
 * non-recursive mutex already held.
 */
#include "manifest/permissions/permission_gate.hpp"

#include "manifest/permissions/access_match.hpp"
#include "manifest/permissions/grant.hpp"

namespace velmora::manifest {
namespace {

// The bridge's channel-data fetch carries its own proof (a data identifier) and is never listed.
constexpr std::string_view k_channel_fetch = "plugin:__SHELL_CHANNEL__|fetch";
constexpr std::string_view k_plugin_prefix = "plugin:";

// A static object, since the scope lookups return references that must outlive the call.
const ScopeLists<>& empty_scope() {
    static const ScopeLists<> empty;
    return empty;
}

}  // namespace

PermissionGate::PermissionGate(Url frontend, PermissionManifests manifests, AccessTables tables)
    : m_frontend(std::move(frontend)),
      m_manifests(std::move(manifests)),
      m_tables(std::move(tables)) {}

Result<std::unique_ptr<PermissionGate>> PermissionGate::compiled(Url frontend) {
    PermissionManifests manifests = compiled_manifests();
    // Must come before the return below, which moves the manifests away.
    Result<AccessTables> tables = expand_grant(manifests, build_time_grant());
    if (!tables) return fail(tables.error());
    return std::make_unique<PermissionGate>(std::move(frontend), std::move(manifests),
                                            std::move(tables).value());
}

Admission PermissionGate::check(const GateCall& call, std::string_view window_label) const {
    // Classifying needs only the front-end address, which never changes.
    const PageOrigin origin = classify_page(call.page_url, m_frontend);
    std::optional<std::vector<AccessEntry>> granted;
    bool declared = false;
    {
        std::lock_guard lock(m_mutex);
        // The namespace is spelled out because the bare name would find the member function, which
        // locks the same mutex again.
        granted = manifest::access_for_call(m_tables, call.command, window_label,
                                            call.webview_label, origin);
        declared = m_tables.app_permissions_declared;
    }
    const std::string_view command = call.command;
    const bool is_plugin = command.starts_with(k_plugin_prefix);
    // An ungranted plugin command is always refused, save the channel fetch. An ungranted
    // application command such as "greet" is refused only once application permissions are
    // declared; until then it passes with no entries.
    if ((is_plugin || declared) && command != k_channel_fetch && !granted) {
        return Admission{false, {}, "Command " + std::string(command) + " not allowed by ACL"};
    }
    return Admission{true, granted ? std::move(*granted) : std::vector<AccessEntry>{}, {}};
}

std::optional<std::vector<AccessEntry>> PermissionGate::access_for_call(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
    std::lock_guard lock(m_mutex);
    return manifest::access_for_call(m_tables, command, window_label, webview_label, origin);
}

bool PermissionGate::app_permissions_declared() const {
    std::lock_guard lock(m_mutex);
    return m_tables.app_permissions_declared;
}

const ScopeLists<>& PermissionGate::global_values(std::string_view plugin_name) const {
    const auto found = m_tables.global_scopes.find(plugin_name);
    return found == m_tables.global_scopes.end() ? empty_scope() : found->second;
}

const ScopeLists<>& PermissionGate::command_values(std::uint64_t scope_id) const {
    const auto found = m_tables.command_scopes.find(scope_id);
    return found == m_tables.command_scopes.end() ? empty_scope() : found->second;
}

}  // namespace velmora::manifest
