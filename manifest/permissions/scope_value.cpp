/*
 * Turns a scope value into JSON by visiting the variant, with lists and maps calling back into the
 * conversion for each nested item. Integers and doubles have separate overloads, so 1 does not
 * become 1.0.
 */
#include "manifest/permissions/scope_value.hpp"

namespace velmora::manifest {
namespace {

struct ToJson {
    nlohmann::json operator()(std::nullptr_t) const { return nullptr; }
    nlohmann::json operator()(bool value) const { return value; }
    nlohmann::json operator()(std::int64_t value) const { return value; }
    nlohmann::json operator()(double value) const { return value; }
    nlohmann::json operator()(const std::string& value) const { return value; }
    nlohmann::json operator()(const ScopeValue::List& list) const {
        // Starting from an explicit array keeps an empty list as [] where a default-constructed
        // value would be null; maps do the same with {}.
        nlohmann::json array = nlohmann::json::array();
        for (const ScopeValue& item : list) array.push_back(to_json(item));
        return array;
    }
    nlohmann::json operator()(const ScopeValue::Map& map) const {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, item] : map) object[key] = to_json(item);
        return object;
    }
};

}  // namespace

nlohmann::json to_json(const ScopeValue& value) {
    return std::visit(ToJson{}, value.value());
}

}  // namespace velmora::manifest
