/*
 * Keeps the unused tickets of each web view twice, in a set for lookup and in a vector for their
 * age. consume erases from the set alone, so a used ticket stays in the vector until the next
 * announce sweeps it out.
 */
#include "bridge/body_tickets.hpp"

#include <algorithm>

namespace velmora::bridge {

void BodyTickets::announce(const std::string& webview_label, std::vector<std::string> tickets) {
    Unused& unused = m_unused[webview_label];
    for (std::string& ticket : tickets) {
        // Skips empty tickets and those still unused. The set takes a copy, because the string is
        // moved into the order next.
        if (ticket.empty() || !unused.tickets.insert(ticket).second) continue;
        unused.order.push_back(std::move(ticket));
    }
    // Drops used entries from the order, then the oldest unused ones over the bound.
    std::erase_if(unused.order, [&](const std::string& t) { return !unused.tickets.contains(t); });
    while (unused.order.size() > k_max_unused) {
        unused.tickets.erase(unused.order.front());
        unused.order.erase(unused.order.begin());
    }
}

bool BodyTickets::consume(const std::string& webview_label, std::string_view ticket) {
    const auto found = m_unused.find(webview_label);
    if (found == m_unused.end()) return false;
    const auto entry = found->second.tickets.find(ticket);
    if (entry == found->second.tickets.end()) return false;
    found->second.tickets.erase(entry);
    return true;
}

}  // namespace velmora::bridge
