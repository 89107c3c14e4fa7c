#pragma once
// The channel-data queue: bodies too large for script text wait here, under a data
// identifier, until the page fetches them with the command plugin:__SHELL_CHANNEL__|fetch.
//
// Each body belongs to the document its web view shows when it is queued. A body that document
// never fetched is dropped when the document goes (a new one commits, or the web view closes):
// no later document can use it, and a page reloading in a loop would otherwise grow the process
// without bound. Within one document the bodies waiting together are bounded too, so a page that
// stops fetching cannot grow the process either.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "bridge/message.hpp"
#include "bridge/protocol.hpp"
#include "bridge/router.hpp"

namespace velmora::bridge {

// A queued body: JSON text, or raw bytes.
using ChannelData = std::variant<JsonText, Bytes>;

// The most bytes that bodies queued for one document may hold together.
inline constexpr std::size_t k_max_document_channel_bytes = std::size_t{512} << 20;
inline constexpr std::string_view k_channel_data_full =
    "the replies this document has not fetched would hold more than the limit of 512 MiB";

class ChannelDataQueue {
  public:
    explicit ChannelDataQueue(std::size_t max_document_bytes = k_max_document_channel_bytes)
        : m_max_document_bytes(max_document_bytes) {}

    // Stores the body for the current document of `webview_label` under the next data
    // identifier (0, 1, 2, ...) and returns the identifier. When the body would take that
    // document's bodies past the queue's bound, returns nothing and leaves `data` as
    // it was. Callable from any thread.
    std::optional<std::uint32_t> push(const std::string& webview_label, ChannelData&& data);
    // Removes and returns the body stored under `id` for `webview_label`; each body can be
    // taken once, and only by the web view it was queued for.
    std::optional<ChannelData> take(std::uint32_t id, std::string_view webview_label);

    // The web view shows a new document: bodies queued before are dropped.
    void document_committed(std::string_view webview_label);
    // The web view is gone: its bodies are dropped, and bodies queued for it later (a worker's
    // late channel message) are not kept, until a web view of that label commits a document.
    void webview_closed(std::string_view webview_label);

    // How many bodies wait.
    std::size_t size() const;

  private:
    struct Entry {
        std::string webview_label;
        ChannelData data;
    };
    // Under the lock.
    std::vector<ChannelData> take_entries_of(std::string_view webview_label);

    const std::size_t m_max_document_bytes;
    std::atomic<std::uint32_t> m_next_id{0};
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, Entry> m_entries;
    // The bytes each web view's queued bodies hold.
    std::unordered_map<std::string, std::size_t> m_held_bytes;
    std::set<std::string, std::less<>> m_closed;
};

// The handler of the plugin __SHELL_CHANNEL__: its one command `fetch` answers with the body
// named by the request header Shell-Channel-Id. The queue must outlive the handler.
CommandHandler channel_fetch_handler(ChannelDataQueue& queue);

}  // namespace velmora::bridge
