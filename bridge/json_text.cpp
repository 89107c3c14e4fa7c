#include "bridge/json_text.hpp"

#include <charconv>
#include <cstddef>
#include <optional>
#include <system_error>
#include <vector>

#include "bridge/json_scan.hpp"

namespace velmora::bridge {
namespace {

class Checker {
  public:
    // With `members`, the members of a top-level object are noted there as they are read.
    explicit Checker(std::string_view text, std::vector<JsonMember>* members = nullptr)
        : m_text(text), m_members(members) {}

    bool check() {
        // Containers are tracked on a stack of their own, not by recursion, so depth costs
        // memory and never the thread's stack.
        std::vector<char>& open = m_open;
        while (true) {
            skip_space();
            const Step step = value(open);
            if (step == Step::Failed) return false;
            if (step == Step::Opened) continue;
            // After a value: close containers, or move on to the next member or element.
            while (true) {
                if (m_members && open.size() == 1 && open[0] == '{') {
                    JsonMember& last = m_members->back();
                    last.value = m_text.substr(m_value_start, m_at - m_value_start);
                }
                skip_space();
                if (open.empty()) return m_at == m_text.size();
                const char closer = open.back() == '{' ? '}' : ']';
                if (take(closer)) {
                    open.pop_back();
                    continue;
                }
                if (!take(',')) return false;
                if (open.back() == '{' && !member_name()) return false;
                break;
            }
        }
    }

  private:
    enum class Step { Failed, Done, Opened };

    // A whole value, or the opening of a container that has members or elements to come (an
    // object's first member name is read with it).
    Step value(std::vector<char>& open) {
        if (m_at >= m_text.size()) return Step::Failed;
        const auto done = [](bool ok) { return ok ? Step::Done : Step::Failed; };
        switch (m_text[m_at]) {
            case '{':
                ++m_at;
                skip_space();
                if (take('}')) return Step::Done;
                open.push_back('{');
                return member_name() ? Step::Opened : Step::Failed;
            case '[':
                ++m_at;
                skip_space();
                if (take(']')) return Step::Done;
                open.push_back('[');
                return Step::Opened;
            case '"':
                return done(string());
            case 't':
                return done(literal("true"));
            case 'f':
                return done(literal("false"));
            case 'n':
                return done(literal("null"));
            default:
                return done(number());
        }
    }

    // A member's name and its colon, white space allowed before each and after the colon.
    bool member_name() {
        skip_space();
        const std::size_t start = m_at;
        if (m_at >= m_text.size() || m_text[m_at] != '"' || !string()) return false;
        const std::size_t end = m_at;
        skip_space();
        if (!take(':')) return false;
        skip_space();
        if (m_members && m_open.size() == 1) {
            m_members->push_back({m_text.substr(start, end - start), {}});
            m_value_start = m_at;
        }
        return true;
    }

    bool string() {
        ++m_at;  // the opening quote
        while (true) {
            m_at = skip_plain(m_text, m_at);
            if (m_at >= m_text.size()) return false;
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c == '\\') {
                if (!escape()) return false;
                continue;
            }
            if (c < 0x20) return false;
            const std::size_t length = utf8_sequence_length(m_text, m_at);
            if (length == 0) return false;
            m_at += length;
        }
    }

    bool escape() {
        ++m_at;  // the backslash
        if (m_at >= m_text.size()) return false;
        switch (m_text[m_at++]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                return true;
            case 'u':
                break;
            default:
                return false;
        }
        const int unit = hex4();
        if (unit < 0) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate alone
        if (unit < 0xD800 || unit > 0xDBFF) return true;
        // A high surrogate needs its low one at once.
        if (!take('\\') || !take('u')) return false;
        const int low = hex4();
        return low >= 0xDC00 && low <= 0xDFFF;
    }

    int hex4() {
        if (m_text.size() - m_at < 4) return -1;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return -1;
            }
            unit = unit * 16 + digit;
        }
        return unit;
    }

    bool literal(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word) return false;
        m_at += word.size();
        return true;
    }

    bool number() {
        const std::size_t start = m_at;
        take('-');
        const std::size_t integer_start = m_at;
        if (take('0')) {
            // no more digits may follow a leading zero
        } else if (!digits()) {
            return false;
        }
        const std::size_t integer_digits = m_at - integer_start;
        bool has_exponent = false;
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            has_exponent = true;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        // Only an exponent or a very long integer part can leave a double's range.
        if (has_exponent || integer_digits > 300) return fits_double(start, integer_start);
        return true;
    }

    // Whether the number from `start` to here stays finite as a double. Past the range, the
    // conversion says only "out of range": the magnitude tells an overflow (refused) from an
    // underflow (read as zero or a subnormal, and accepted).
    bool fits_double(std::size_t start, std::size_t integer_start) const {
        double value = 0;
        const auto [end, error] =
            std::from_chars(m_text.data() + start, m_text.data() + m_at, value);
        if (error != std::errc::result_out_of_range) return true;
        return decimal_magnitude(integer_start) < 0;
    }

    // Roughly log10 of the number's absolute value; only its sign matters here.
    long decimal_magnitude(std::size_t integer_start) const {
        std::size_t at = integer_start;
        long magnitude = 0;
        if (m_text[at] != '0') {
            while (at < m_at && is_digit(m_text[at])) {
                ++magnitude;
                ++at;
            }
            magnitude -= 1;
        } else {
            ++at;
            if (at < m_at && m_text[at] == '.') {
                ++at;
                magnitude = -1;
                while (at < m_at && m_text[at] == '0') {
                    --magnitude;
                    ++at;
                }
            }
        }
        while (at < m_at && m_text[at] != 'e' && m_text[at] != 'E') ++at;
        if (at >= m_at) return magnitude;
        ++at;
        bool negative = false;
        if (m_text[at] == '+' || m_text[at] == '-') negative = m_text[at++] == '-';
        long exponent = 0;
        for (; at < m_at && exponent < 1'000'000'000; ++at)
            exponent = exponent * 10 + (m_text[at] - '0');
        return magnitude + (negative ? -exponent : exponent);
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    bool digits() {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && is_digit(m_text[m_at])) ++m_at;
        return m_at > start;
    }

    bool take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    void skip_space() {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            ++m_at;
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::vector<char> m_open;
    std::vector<JsonMember>* m_members = nullptr;
    std::size_t m_value_start = 0;
};

}  // namespace

bool is_json_text(std::string_view text) {
    return Checker(text).check();
}

std::optional<std::vector<JsonMember>> json_object_members(std::string_view text) {
    std::vector<JsonMember> members;
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\n' ||
                                   text[first] == '\r' || text[first] == '\t'))
        ++first;
    if (first >= text.size() || text[first] != '{') return std::nullopt;
    if (!Checker(text, &members).check()) return std::nullopt;
    return members;
}

}  // namespace velmora::bridge
