/*
 * Keeps a table of shared resources for each web view label and charges their memory to that
 * document's budget. One mutex guards the tables, while the budget is atomic because reservations
 * change it without that lock. Room enters a budget when a resource is added or a reservation
 * grows, and leaves it on close or when the reservation ends. Forgetting a web view drops its
 * table and budget together, so the next use of the label starts from a new budget.
 */
#include "shell/resource_table.hpp"

#include <atomic>
#include <utility>
#include <vector>

namespace velmora::shell {

Failure unknown_resource(std::uint32_t rid) {
    return fail("resource id " + std::to_string(rid) + " not found");
}

Failure over_resource_limit() {
    return fail("the resources of this document would hold more than the limit of " +
                std::to_string(k_max_document_resource_bytes >> 20) + " MiB; close some first");
}

// Shared by the table and its reservations, so it lives until the last of them lets go, even after
// the document is gone.
class DocumentBudget {
  public:
    // Takes `bytes` when they fit within the bound.
    bool take(std::size_t bytes) {
        std::size_t used = m_used.load();
        // A failed exchange reloads `used`, so the fit is tested again against what other threads
        // took meanwhile. With 500 MiB used, a request for 20 MiB is refused because only 12 are
        // left.
        do {
            if (bytes > k_max_document_resource_bytes - used) return false;
        } while (!m_used.compare_exchange_weak(used, used + bytes));
        return true;
    }
    // For resources added without the bound (menus, which hold no memory of their own).
    void take_unbounded(std::size_t bytes) { m_used.fetch_add(bytes); }
    void give_back(std::size_t bytes) { m_used.fetch_sub(bytes); }

  private:
    std::atomic<std::size_t> m_used{0};
};

ResourceReservation::ResourceReservation(std::shared_ptr<DocumentBudget> budget)
    : m_budget(std::move(budget)) {}

// The source is left with no budget and zero bytes, so its destructor gives nothing back and the
// room is counted once.
ResourceReservation::ResourceReservation(ResourceReservation&& other) noexcept
    : m_budget(std::move(other.m_budget)), m_bytes(std::exchange(other.m_bytes, 0)) {}

ResourceReservation& ResourceReservation::operator=(ResourceReservation&& other) noexcept {
    // Moving onto itself must not release the room it still holds.
    if (this != &other) {
        give_back();
        m_budget = std::move(other.m_budget);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

ResourceReservation::~ResourceReservation() {
    give_back();
}

// Zeroing the count makes a second call harmless. The budget pointer stays, so the reservation can
// still be resized.
void ResourceReservation::give_back() {
    if (m_budget) m_budget->give_back(m_bytes);
    m_bytes = 0;
}

Status ResourceReservation::resize(std::size_t bytes) {
    if (!m_budget) return fail("no document to hold the room in");
    // Only the difference moves: growing from 6 to 8 MiB asks for 2, and a refusal returns before
    // m_bytes changes.
    if (bytes > m_bytes) {
        if (!m_budget->take(bytes - m_bytes)) return over_resource_limit();
    } else {
        m_budget->give_back(m_bytes - bytes);
    }
    m_bytes = bytes;
    return Ok{};
}

// Creates the entry on first use, so a table reached through here always has a budget. The caller
// must hold m_mutex.
ResourceTable::PerWebview& ResourceTable::table_locked(const std::string& webview) {
    PerWebview& table = m_tables[webview];
    if (!table.budget) table.budget = std::make_shared<DocumentBudget>();
    return table;
}

// by_object is filled first because the next line moves `resource` away. Both maps must always
// describe the same objects.
std::uint32_t ResourceTable::insert_locked(PerWebview& table, std::shared_ptr<Resource> resource) {
    const std::uint32_t rid = m_next_rid++;
    table.by_object.emplace(resource.get(), rid);
    table.by_rid.emplace(rid, std::move(resource));
    return rid;
}

std::uint32_t ResourceTable::add(const std::string& webview, std::shared_ptr<Resource> resource) {
    const std::scoped_lock lock(m_mutex);
    PerWebview& table = table_locked(webview);
    const auto known = table.by_object.find(resource.get());
    // A known object is not charged again, since close gives its bytes back only once.
    if (known != table.by_object.end()) return known->second;
    table.budget->take_unbounded(resource->held_bytes());
    return insert_locked(table, std::move(resource));
}

Result<std::uint32_t> ResourceTable::add_within_limit(const std::string& webview,
                                                      std::shared_ptr<Resource> resource) {
    const std::scoped_lock lock(m_mutex);
    PerWebview& table = table_locked(webview);
    const auto known = table.by_object.find(resource.get());
    if (known != table.by_object.end()) return known->second;
    if (!table.budget->take(resource->held_bytes())) return over_resource_limit();
    return insert_locked(table, std::move(resource));
}

ResourceReservation ResourceTable::reserve(const std::string& webview) {
    const std::scoped_lock lock(m_mutex);
    return ResourceReservation(table_locked(webview).budget);
}

Result<std::uint32_t> ResourceTable::add_reserved(const std::string& webview,
                                                  ResourceReservation reservation,
                                                  std::shared_ptr<Resource> resource) {
    const std::scoped_lock lock(m_mutex);
    PerWebview& table = table_locked(webview);
    // forget_webview erased the old table, so a reservation from that document points to another
    // budget than the one table_locked just made. A reservation without a budget fails here too.
    if (reservation.m_budget != table.budget)
        return fail("the document that asked for this resource is gone");
    const auto known = table.by_object.find(resource.get());
    if (known != table.by_object.end()) return known->second;
    // Brings the room to the resource's real size. On failure the reservation, held by value,
    // gives its room back when it is destroyed.
    const Status fits = reservation.resize(resource->held_bytes());
    if (!fits) return Failure{fits.error()};
    // The room now belongs to the resource, and is given back when it closes.
    reservation.m_budget.reset();
    reservation.m_bytes = 0;
    return insert_locked(table, std::move(resource));
}

Result<std::shared_ptr<Resource>> ResourceTable::get(const std::string& webview,
                                                     std::uint32_t rid) const {
    const std::scoped_lock lock(m_mutex);
    const auto table = m_tables.find(webview);
    if (table == m_tables.end()) return unknown_resource(rid);
    const auto found = table->second.by_rid.find(rid);
    if (found == table->second.by_rid.end()) return unknown_resource(rid);
    // The caller gets a share of its own, so the object survives a close from another thread.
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
        // held_bytes is asked again here, so it must still give the number charged when the
        // resource was added, or the budget drifts.
        table->second.budget->give_back(released->held_bytes());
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
    // Runs after the lock is released, so abandon may call back into the table. Every resource is
    // told before `released` drops its shares at the end of the function.
    for (auto& [rid, resource] : released.by_rid) resource->abandon();
}

std::size_t ResourceTable::size(const std::string& webview) const {
    const std::scoped_lock lock(m_mutex);
    const auto table = m_tables.find(webview);
    return table == m_tables.end() ? 0 : table->second.by_rid.size();
}

}  // namespace velmora::shell
