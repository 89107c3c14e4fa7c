#pragma once
// Fuzz inputs are plain text, one field per line, so that the seed corpus stays readable and
// the fuzzer's mutations keep the shape of a real call.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora::fuzz {

class Lines {
  public:
    Lines(const std::uint8_t* data, std::size_t size)
        : m_rest(reinterpret_cast<const char*>(data), size) {}

    // The next line without its line feed; empty once the input is used up.
    std::string_view next() {
        const std::size_t end = m_rest.find('\n');
        const std::string_view line = m_rest.substr(0, end);
        m_rest = end == std::string_view::npos ? std::string_view{} : m_rest.substr(end + 1);
        return line;
    }

    // Everything not read yet.
    std::string_view rest() const { return m_rest; }
    bool done() const { return m_rest.empty(); }

  private:
    std::string_view m_rest;
};

}  // namespace velmora::fuzz
