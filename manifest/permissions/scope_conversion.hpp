#pragma once
// Turning scope values into the entries a command works with.
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "manifest/permissions/scope_value.hpp"
#include "support/result.hpp"

namespace velmora::manifest {

// Reads one scope entry of a command's own form from the value's JSON form.
template <class Entry>
using EntryReader = std::function<Result<Entry>(const nlohmann::json&)>;

// Converts the allow list, then the deny list; the first value the reader rejects fails the
// whole conversion.
template <class Entry>
Result<ScopeLists<Entry>> convert_scope(const ScopeLists<>& values,
                                        const EntryReader<Entry>& reader) {
    ScopeLists<Entry> converted;
    const auto convert_list = [&reader](const std::vector<ScopeValue>& from,
                                        std::vector<Entry>& to) -> Status {
        for (const ScopeValue& value : from) {
            Result<Entry> entry = reader(to_json(value));
            if (!entry) return fail("error deserializing scope: " + entry.error());
            to.push_back(std::move(entry).value());
        }
        return Ok{};
    };
    if (Status status = convert_list(values.allow, converted.allow); !status) {
        return fail(status.error());
    }
    if (Status status = convert_list(values.deny, converted.deny); !status) {
        return fail(status.error());
    }
    return converted;
}

}  // namespace velmora::manifest
