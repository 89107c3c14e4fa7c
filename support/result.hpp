#pragma once
// Errors as values: an operation that can fail returns Result<T>, carrying either the value or
// the error text that the caller passes on unchanged (to the page, or into a diagnostic).
#include <string>
#include <utility>
#include <variant>

namespace velmora {

struct Failure {
    std::string text;
};

inline Failure fail(std::string text) {
    return Failure{std::move(text)};
}

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Failure failure) : m_state(std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(m_state).text; }

  private:
    std::variant<T, Failure> m_state;
};

struct Ok {};
using Status = Result<Ok>;

}  // namespace velmora
