#include "shell/resource_table.hpp"

#include <utility>
#include <vector>

namespace velmora::shell {

Failure unknown_resource(std::uint32_t rid) {
    return fail("resource id " + std::to_string(rid) + " not found");
}

std::uint32_t ResourceTable::add_locked(PerWebview& table, std::shared_ptr<Resource> resource) {
    const auto known = table.by_object.find(resource.get());
    if (known != table.by_object.end()) return known->second;
    const std::uint32_t rid = m_next_rid++;
    table.held_bytes += resource->held_bytes();
    table.by_object.emplace(resource.get(), rid);
    table.by_rid.emplace(rid, std::move(resource));
    return rid;
}

std::uint32_t ResourceTable::add(const std::string& webview, std::shared_ptr<Resource> resource) {
    const std::scoped_lock lock(m_mutex);
    return add_locked(m_tables[webview], std::move(resource));
}

Result<std::uint32_t> ResourceTable::add_within_limit(const std::string& webview,
                                                      std::shared_ptr<Resource> resource) {
    const std::scoped_lock lock(m_mutex);
    PerWebview& table = m_tables[webview];
    if (!table.by_object.contains(resource.get()) &&
        resource->held_bytes() > k_max_document_resource_bytes - table.held_bytes) {
        return fail("the resources of this document would hold more than the limit of " +
                    std::to_string(k_max_document_resource_bytes >> 20) + " MiB; close some first");
    }
    return add_locked(table, std::move(resource));
}

Result<std::shared_ptr<Resource>> ResourceTable::get(const std::string& webview,
                                                     std::uint32_t rid) const {
    const std::scoped_lock lock(m_mutex);
    const auto table = m_tables.find(webview);
    if (table == m_tables.end()) return unknown_resource(rid);
    const auto found = table->second.by_rid.find(rid);
    if (found == table->second.by_rid.end()) return unknown_resource(rid);
    return found->second;
}

Status ResourceTable::close(const std::string& webview, std::uint32_t rid) {
    std::shared_ptr<Resource> released;
    {
        const std::scoped_lock lock(m_mutex);
        const auto table = m_tables.find(webview);
        if (table == m_tables.end()) return unknown_resource(rid);
        const auto found = table->second.by_rid.find(rid);
        if (found == table->second.by_rid.end()) return unknown_resource(rid);
        released = std::move(found->second);
        table->second.held_bytes -= released->held_bytes();
        table->second.by_object.erase(released.get());
        table->second.by_rid.erase(found);
    }
    // Released outside the lock: a resource's destructor may reach the page or other resources.
    released.reset();
    return Ok{};
}

void ResourceTable::forget_webview(const std::string& webview) {
    PerWebview released;
    {
        const std::scoped_lock lock(m_mutex);
        const auto table = m_tables.find(webview);
        if (table == m_tables.end()) return;
        released = std::move(table->second);
        m_tables.erase(table);
    }
    for (auto& [rid, resource] : released.by_rid) resource->abandon();
}

std::size_t ResourceTable::size(const std::string& webview) const {
    const std::scoped_lock lock(m_mutex);
    const auto table = m_tables.find(webview);
    return table == m_tables.end() ? 0 : table->second.by_rid.size();
}

}  // namespace velmora::shell
