#pragma once
// Proof that an endpoint body was built by the bridge's own script world. WebKitGTK 2.50 crashes
// the process when the application reads a Blob or File body of a custom-scheme request, and
// nothing short of reading tells such a body from plain bytes. The bridge's world, which only
// ever sends text and byte buffers, announces single-use tickets over the message handler (which
// no page code and no frame can reach) and sends one with each call; a body is read only when
// its request presents an announced ticket. Knowing the invoke key is not enough. Where the page's
// code shares that world and its message channel (WebView2), an announcement counts only under
// the message seal, which only the bridge's scripts hold and which no request ever carries.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/protocol.hpp"

namespace velmora::bridge {

class BodyTickets {
  public:
    // Unused tickets kept per web view; the oldest go first beyond this.
    static constexpr std::size_t k_max_unused = 1024;

    void announce(const std::string& webview_label, std::vector<std::string> tickets);
    // True once for each announced ticket of that web view.
    bool consume(const std::string& webview_label, std::string_view ticket);

  private:
    struct Unused {
        std::set<std::string, std::less<>> tickets;
        std::vector<std::string> order;  // announcement order, for dropping the oldest
    };
    std::map<std::string, Unused, std::less<>> m_unused;
};

}  // namespace velmora::bridge
