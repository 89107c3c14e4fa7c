#include "bridge/world_messages.hpp"

#include <charconv>
#include <system_error>

#include "bridge/protocol.hpp"

namespace velmora::bridge {
namespace {

// Takes as long for any two texts of one length, so that the page cannot guess the message seal
// from how soon a wrong one is refused.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The tickets of a "T" text, each ending in a comma. Split by hand, for a small share of what a
// JSON parser costs.
std::vector<std::string> split_tickets(std::string_view text) {
    std::vector<std::string> tickets;
    for (auto end = text.find(','); end != std::string_view::npos; end = text.find(',')) {
        if (end > 0) tickets.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return tickets;
}

std::optional<FileDrag::Kind> drag_kind(std::string_view name) {
    if (name == k_drag_enter) return FileDrag::Kind::Entered;
    if (name == k_drag_over) return FileDrag::Kind::Moved;
    if (name == k_drag_drop) return FileDrag::Kind::Dropped;
    if (name == k_drag_leave) return FileDrag::Kind::Left;
    return std::nullopt;
}

// An integer in decimal digits, with a minus sign before a negative one, that an int holds.
std::optional<int> coordinate(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stopped, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stopped != end) return std::nullopt;
    return value;
}

// The rest of an "F" text: a kind, then "," + x + "," + y unless the drag left.
WorldMessage file_drag(std::string_view text) {
    const std::size_t comma = text.find(',');
    const auto kind = drag_kind(text.substr(0, comma));
    if (!kind) return {};
    FileDrag drag;
    drag.kind = *kind;
    if (*kind == FileDrag::Kind::Left)
        return comma == std::string_view::npos ? WorldMessage{drag} : WorldMessage{};
    if (comma == std::string_view::npos) return {};
    const std::string_view position = text.substr(comma + 1);
    const std::size_t between = position.find(',');
    if (between == std::string_view::npos) return {};
    const auto x = coordinate(position.substr(0, between));
    const auto y = coordinate(position.substr(between + 1));
    if (!x || !y) return {};
    drag.x = *x;
    drag.y = *y;
    return drag;
}

}  // namespace

bool WorldMessages::unseal(std::string_view& text) const {
    if (!m_sealed) return true;
    if (m_seal.empty() || !same_secret(text.substr(0, m_seal.size()), m_seal)) return false;
    text.remove_prefix(m_seal.size());
    return true;
}

WorldMessage WorldMessages::read(std::string_view text,
                                 std::optional<std::string> reported_page_url) {
    if (text.empty()) return {};
    const char tag = text.front();
    text.remove_prefix(1);
    if (tag == k_message_tag) {
        // The token, then the address up to the first line break: the message may hold more.
        const std::size_t cut = text.find('\n');
        if (cut == std::string_view::npos || cut < k_document_token_length) return {};
        const std::string_view token = text.substr(0, k_document_token_length);
        if (m_document_token.empty() || token != m_document_token) return {};
        std::string page_url(text.substr(k_document_token_length, cut - k_document_token_length));
        if (reported_page_url) page_url = std::move(*reported_page_url);
        return PostedMessage{std::string(text.substr(cut + 1)), std::move(page_url)};
    }
    if (tag != k_document_named_tag && tag != k_body_tickets_tag && tag != k_file_drag_tag)
        return {};
    if (!unseal(text)) return {};
    if (tag == k_body_tickets_tag) return AnnouncedTickets{split_tickets(text)};
    if (tag == k_file_drag_tag) return file_drag(text);
    if (text.size() == k_document_token_length) m_document_token = std::string(text);
    return {};
}

}  // namespace velmora::bridge
