#pragma once
// Absolute URLs, parsed and normalised with uriparser (RFC 3986): lower-case scheme and host,
// resolved dot segments, and a scheme's default port treated as no port.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class Url {
  public:
    // Accepts only absolute URLs (with a scheme); returns nothing for anything else.
    static std::optional<Url> parse(std::string_view text);

    // Resolves a reference (relative or absolute) against this URL.
    std::optional<Url> resolve(std::string_view reference) const;

    // Normalised text form.
    const std::string& str() const { return m_text; }
    const std::string& scheme() const { return m_scheme; }
    const std::string& host() const { return m_host; }
    // The explicit port, or none when absent or equal to the scheme's default port.
    std::optional<std::uint16_t> port() const { return m_port; }
    const std::string& path() const { return m_path; }

    // Same scheme, host and port after normalisation.
    bool same_origin(const Url& other) const {
        return m_scheme == other.m_scheme && m_host == other.m_host && m_port == other.m_port;
    }

    bool operator==(const Url& other) const { return m_text == other.m_text; }

  private:
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    std::optional<std::uint16_t> m_port;
    std::string m_path;
};

}  // namespace velmora
