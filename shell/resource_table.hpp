#pragma once
// The native objects a page holds by number: images, menus and menu items. Each web view has a
// table of its own, so a page reaches only what it made; a new document and a closed window
// drop theirs. Usable from any thread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "support/result.hpp"

namespace velmora::shell {

class Resource {
  public:
    virtual ~Resource() = default;
    // The document that held this resource is gone: nothing may be sent to it any more.
    virtual void abandon() {}
    // The native memory this resource holds for its page (an image's pixels, say).
    virtual std::size_t held_bytes() const { return 0; }
};

// The most native memory the resources of one document may hold together: room for a few
// dozen large photographs, while a page that decodes without closing fails long before the
// process runs out.
inline constexpr std::size_t k_max_document_resource_bytes = std::size_t{512} << 20;

// What one document's resources hold together, against k_max_document_resource_bytes.
class DocumentBudget;

// Room taken in one document's bound for memory that no resource in the table accounts for yet
// (an image being decoded) or ever (a menu item's icon). The room is held until this is
// destroyed; after its document is gone, giving it back touches nothing of the new document's.
// Usable from any thread.
class ResourceReservation {
  public:
    ResourceReservation() = default;
    ResourceReservation(ResourceReservation&& other) noexcept;
    ResourceReservation& operator=(ResourceReservation&& other) noexcept;
    ResourceReservation(const ResourceReservation&) = delete;
    ResourceReservation& operator=(const ResourceReservation&) = delete;
    ~ResourceReservation();

    // Holds `bytes` instead of what it held; when the bound has no room for them it fails with
    // the bound's text and keeps what it held.
    Status resize(std::size_t bytes);
    std::size_t bytes() const { return m_bytes; }

  private:
    friend class ResourceTable;
    explicit ResourceReservation(std::shared_ptr<DocumentBudget> budget);
    void give_back();

    std::shared_ptr<DocumentBudget> m_budget;
    std::size_t m_bytes = 0;
};

class ResourceTable {
  public:
    // Adds `resource` under a new resource id (rid); an object already in the web view's table
    // keeps its rid.
    std::uint32_t add(const std::string& webview, std::shared_ptr<Resource> resource);
    // As `add`, but fails with the limit's text instead when the web view's resources would
    // then hold more than k_max_document_resource_bytes.
    Result<std::uint32_t> add_within_limit(const std::string& webview,
                                           std::shared_ptr<Resource> resource);
    // Room in the bound of the web view's current document, holding nothing yet.
    ResourceReservation reserve(const std::string& webview);
    // As `add_within_limit`, with the room `reservation` holds passed on to the resource. Fails
    // when the reservation was made for a document that is gone: that document asked.
    Result<std::uint32_t> add_reserved(const std::string& webview, ResourceReservation reservation,
                                       std::shared_ptr<Resource> resource);

    // The resource `rid` of the web view as a `T`; `what` names T in the failure text.
    template <class T>
    Result<std::shared_ptr<T>> get(const std::string& webview, std::uint32_t rid,
                                   const char* what) const {
        Result<std::shared_ptr<Resource>> found = get(webview, rid);
        if (!found) return Failure{found.error()};
        auto typed = std::dynamic_pointer_cast<T>(*found);
        if (!typed) return fail("resource id " + std::to_string(rid) + " is not " + what);
        return typed;
    }
    Result<std::shared_ptr<Resource>> get(const std::string& webview, std::uint32_t rid) const;

    // Lets go of `rid`; others that share the object (a menu holding an item) keep it alive.
    Status close(const std::string& webview, std::uint32_t rid);

    // Drops everything the web view's document held, without a word to the page.
    void forget_webview(const std::string& webview);

    std::size_t size(const std::string& webview) const;

  private:
    struct PerWebview {
        std::map<std::uint32_t, std::shared_ptr<Resource>> by_rid;
        std::map<const Resource*, std::uint32_t> by_object;
        std::shared_ptr<DocumentBudget> budget;
    };
    // Under the lock.
    PerWebview& table_locked(const std::string& webview);
    std::uint32_t insert_locked(PerWebview& table, std::shared_ptr<Resource> resource);

    mutable std::mutex m_mutex;
    std::map<std::string, PerWebview, std::less<>> m_tables;
    // Never reused within the process, so a stale rid cannot reach a newer object.
    std::uint32_t m_next_rid = 1;
};

Failure unknown_resource(std::uint32_t rid);
// The failure of anything that would pass k_max_document_resource_bytes.
Failure over_resource_limit();

}  // namespace velmora::shell
