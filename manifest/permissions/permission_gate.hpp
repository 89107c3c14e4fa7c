#pragma once
// The permission gate: decides whether a bridge request may go on to routing, and hands
// commands their scopes. It is built once at start-up and shared by every thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "manifest/permissions/access_entry.hpp"
#include "manifest/permissions/access_tables.hpp"
#include "manifest/permissions/admission.hpp"
#include "manifest/permissions/page_origin.hpp"
#include "manifest/permissions/permission_manifest.hpp"
#include "manifest/permissions/scope_conversion.hpp"
#include "support/result.hpp"
#include "support/url.hpp"

namespace velmora::manifest {

// The plugin name under which application commands ask for their global scope.
inline constexpr std::string_view k_app_scope_key = "__app-acl__";

class PermissionGate {
  public:
    PermissionGate(Url frontend, PermissionManifests manifests, AccessTables tables);

    // The gate of the application: the compiled-in manifests with the build-time grant expanded.
    static Result<std::unique_ptr<PermissionGate>> compiled(Url frontend);

    PermissionGate(const PermissionGate&) = delete;
    PermissionGate& operator=(const PermissionGate&) = delete;

    // Checks one bridge call from a web view in the window labelled `window_label`.
    // Lock order: the gate's lock always comes before the lock of a window record. The caller
    // reads the label from the calling web view's window record and releases that record's lock
    // before calling; never call this (or any other member) while holding a window record's lock.
    Admission check(const GateCall& call, std::string_view window_label) const;

    std::optional<std::vector<AccessEntry>> access_for_call(std::string_view command,
                                                            std::string_view window_label,
                                                            std::string_view webview_label,
                                                            const PageOrigin& origin) const;
    bool app_permissions_declared() const;

    // The plugin's global scope read as `Entry`s; converted once per plugin and entry type.
    template <class Entry>
    Result<ScopeLists<Entry>> global_scope(std::string_view plugin_name,
                                           const EntryReader<Entry>& reader);

    // The scopes of a call's granted entries read as `Entry`s; converted once per scope id and
    // entry type. A call without granted entries has empty lists.
    template <class Entry>
    Result<ScopeLists<Entry>> command_scope(const std::vector<AccessEntry>& granted,
                                            const EntryReader<Entry>& reader);

    // Never change after construction, so they may be read without the lock.
    const Url& frontend() const { return m_frontend; }
    const PermissionManifests& manifests() const { return m_manifests; }
    const AccessTables& tables() const { return m_tables; }

  private:
    using GlobalKey = std::pair<std::string, std::type_index>;
    using CommandKey = std::pair<std::uint64_t, std::type_index>;
    // Converted lists are stored type-erased; the type index in the key says what they hold.
    template <class Key>
    using Cache = std::map<Key, std::shared_ptr<const void>>;

    template <class Entry, class Key>
    static Result<std::shared_ptr<const ScopeLists<Entry>>> cached(
        Cache<Key>& cache, Key key, const ScopeLists<>& values, const EntryReader<Entry>& reader);

    const ScopeLists<>& global_values(std::string_view plugin_name) const;
    const ScopeLists<>& command_values(std::uint64_t scope_id) const;

    const Url m_frontend;
    const PermissionManifests m_manifests;
    const AccessTables m_tables;
    mutable std::mutex m_mutex;
    Cache<GlobalKey> m_global_cache;
    Cache<CommandKey> m_command_cache;
};

template <class Entry, class Key>
Result<std::shared_ptr<const ScopeLists<Entry>>> PermissionGate::cached(
    Cache<Key>& cache, Key key, const ScopeLists<>& values, const EntryReader<Entry>& reader) {
    if (const auto found = cache.find(key); found != cache.end()) {
        return std::static_pointer_cast<const ScopeLists<Entry>>(found->second);
    }
    Result<ScopeLists<Entry>> converted = convert_scope(values, reader);
    if (!converted) return fail(converted.error());
    auto lists = std::make_shared<const ScopeLists<Entry>>(std::move(converted).value());
    cache.emplace(std::move(key), lists);
    return lists;
}

template <class Entry>
Result<ScopeLists<Entry>> PermissionGate::global_scope(std::string_view plugin_name,
                                                       const EntryReader<Entry>& reader) {
    std::lock_guard lock(m_mutex);
    auto lists = cached(m_global_cache, GlobalKey{std::string(plugin_name), typeid(Entry)},
                        global_values(plugin_name), reader);
    if (!lists) return fail(lists.error());
    return **lists;
}

template <class Entry>
Result<ScopeLists<Entry>> PermissionGate::command_scope(const std::vector<AccessEntry>& granted,
                                                        const EntryReader<Entry>& reader) {
    ScopeLists<Entry> result;
    std::lock_guard lock(m_mutex);
    for (const AccessEntry& entry : granted) {
        if (!entry.scope_id) continue;
        auto lists = cached(m_command_cache, CommandKey{*entry.scope_id, typeid(Entry)},
                            command_values(*entry.scope_id), reader);
        if (!lists) return fail(lists.error());
        const ScopeLists<Entry>& part = **lists;
        result.allow.insert(result.allow.end(), part.allow.begin(), part.allow.end());
        result.deny.insert(result.deny.end(), part.deny.begin(), part.deny.end());
    }
    return result;
}

}  // namespace velmora::manifest
