#include "bridge/world_messages.hpp"

#include <cstdint>
#include <limits>
#include <optional>

#include "bridge/message.hpp"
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

std::optional<FileDrag::Kind> drag_kind(const Json& name) {
    if (!name.is_string()) return std::nullopt;
    const auto& text = name.get_ref<const std::string&>();
    if (text == k_drag_enter) return FileDrag::Kind::Entered;
    if (text == k_drag_over) return FileDrag::Kind::Moved;
    if (text == k_drag_drop) return FileDrag::Kind::Dropped;
    if (text == k_drag_leave) return FileDrag::Kind::Left;
    return std::nullopt;
}

std::optional<int> coordinate(const Json& message, const char* name) {
    const auto found = message.find(name);
    if (found == message.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

WorldMessage file_drag(const Json& message, const Json& name) {
    const auto kind = drag_kind(name);
    if (!kind) return {};
    FileDrag drag;
    drag.kind = *kind;
    if (*kind == FileDrag::Kind::Left) return drag;
    const auto x = coordinate(message, "x");
    const auto y = coordinate(message, "y");
    if (!x || !y) return {};
    drag.x = *x;
    drag.y = *y;
    return drag;
}

}  // namespace

WorldMessage WorldMessages::read_text(std::string_view text) {
    if (text.starts_with(k_body_tickets_tag))
        return AnnouncedTickets{split_tickets(text.substr(1))};
    if (text.starts_with(k_document_named_tag) && text.size() == 1 + k_document_token_length) {
        m_document_token = std::string(text.substr(1));
        return {};
    }
    const auto cut = text.find('\n');
    if (!text.starts_with(k_message_tag) || cut == std::string_view::npos ||
        cut < 1 + k_document_token_length)
        return {};
    const std::string_view token = text.substr(1, k_document_token_length);
    if (m_document_token.empty() || token != m_document_token) return {};
    const std::size_t url_at = 1 + k_document_token_length;
    return PostedMessage{std::string(text.substr(cut + 1)),
                         std::string(text.substr(url_at, cut - url_at))};
}

WorldMessage WorldMessages::read_json(std::string_view json, std::string page_url) {
    const auto value = Json::parse(json, nullptr, false);
    if (!value.is_object()) return {};
    const auto seal = value.find(k_seal_member);
    const bool sealed = !m_seal.empty() && seal != value.end() && seal->is_string() &&
                        same_secret(seal->get_ref<const std::string&>(), m_seal);
    if (const auto tickets = value.find(k_body_tickets_member); tickets != value.end()) {
        if (!sealed || !tickets->is_array()) return {};
        AnnouncedTickets announced;
        for (const auto& ticket : *tickets) {
            if (!ticket.is_string()) return {};
            announced.tickets.push_back(ticket.get<std::string>());
        }
        return announced;
    }
    if (const auto drag = value.find(k_file_drag_member); drag != value.end())
        return sealed ? file_drag(value, *drag) : WorldMessage{};
    const auto message = value.find(k_message_member);
    const auto document = value.find(k_document_token_member);
    const bool named = document != value.end() && document->is_string() &&
                       document->get_ref<const std::string&>().size() == k_document_token_length;
    if (message == value.end()) {
        if (sealed && named) m_document_token = document->get<std::string>();
        return {};
    }
    if (!message->is_string() || !named || m_document_token.empty() ||
        document->get_ref<const std::string&>() != m_document_token)
        return {};
    return PostedMessage{message->get<std::string>(), std::move(page_url)};
}

}  // namespace velmora::bridge
