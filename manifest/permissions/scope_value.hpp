#pragma once
// Scope values: the lists that a command reads to limit what it acts on.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::manifest {

class ScopeValue {
  public:
    using List = std::vector<ScopeValue>;
    using Map = std::map<std::string, ScopeValue>;
    // A number keeps its integer form when it has one, so that readers see what was written.
    using Value = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, List, Map>;

    ScopeValue() : m_value(nullptr) {}
    explicit ScopeValue(bool value) : m_value(value) {}
    explicit ScopeValue(std::int64_t value) : m_value(value) {}
    explicit ScopeValue(double value) : m_value(value) {}
    explicit ScopeValue(std::string value) : m_value(std::move(value)) {}
    explicit ScopeValue(const char* value) : m_value(std::string(value)) {}
    explicit ScopeValue(List value) : m_value(std::move(value)) {}
    explicit ScopeValue(Map value) : m_value(std::move(value)) {}

    const Value& value() const { return m_value; }

    bool operator==(const ScopeValue&) const = default;

  private:
    Value m_value;
};

// The JSON form that entry readers receive: null, boolean, number, string, array or object.
nlohmann::json to_json(const ScopeValue& value);

// An allow list and a deny list: of raw values in the tables, of read entries once converted.
template <class T = ScopeValue>
struct ScopeLists {
    std::vector<T> allow;
    std::vector<T> deny;
    bool operator==(const ScopeLists&) const = default;
};

}  // namespace velmora::manifest
