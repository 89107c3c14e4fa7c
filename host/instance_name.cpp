/*
 * Joins a cleaned-up identifier and a fixed-length hash of the data folder, so that equal inputs
 * give the same name in every process.
 */
#include "host/instance_name.hpp"

#include <cstdint>
#include <cstdio>

namespace velmora::host {
namespace {

// 64-bit FNV-1a: the same on every platform and in every build, unlike std::hash.
std::uint64_t stable_hash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        // Without the cast, bytes above 127 would sign-extend where char is signed and change the
        // hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string instance_name(std::string_view identifier, std::string_view data_folder) {
    std::string name;
    bool element_start = true;
    for (const char c : identifier) {
        if (c == '.') {
            if (element_start) continue;  // no empty elements
            name += '.';
            element_start = true;
            continue;
        }
        // "com.3d-app" becomes "com._3d_app" here.
        if (element_start && c >= '0' && c <= '9') name += '_';
        name += name_character(c) ? c : '_';
        element_start = false;
    }
    // A trailing dot is not doubled, and an empty identifier leaves the hash alone.
    if (!name.empty() && !element_start) name += '.';
    // Holds "d", 16 hex digits and the terminator; the letter keeps the element from starting with
    // a digit.
    char hash[20];
    std::snprintf(hash, sizeof hash, "d%016llx",
                  static_cast<unsigned long long>(stable_hash(data_folder)));
    return name + hash;
}

}  // namespace velmora::host
