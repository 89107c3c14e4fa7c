#include "manifest/bundle_type.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace velmora::manifest {

// The text reference points into the section's own storage, so the packaging step can rewrite
// the text and its length as plain bytes: the reference itself is relocated at load time and
// is not written in the file as an address the packager could change.
struct InstallerMarker {
    const char* text;
    std::size_t length;
    char storage[8];
};

}  // namespace velmora::manifest

// The packaging step finds this object by its section name and rewrites it in the file, so it
// must stay writable, keep its own section and survive the linker's garbage collection. Its C
// name lets the executable's link pull it in before anything reads it.
extern "C" {
#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((section(".velmora_bundle_type"), used))
#elif defined(_WIN32) && defined(__GNUC__)
// A Windows image keeps section names of at most eight bytes.
__attribute__((section(".vbundle"), used))
#endif
velmora::manifest::InstallerMarker velmora_installer_type_marker{
    velmora_installer_type_marker.storage, 3, {'N', 'S', 'S'}};
}

namespace velmora::manifest {

std::string_view installer_marker() {
    // Read through a volatile reference: the object changes after linking, so the compiler
    // must not fold the initial value into this function.
    const volatile InstallerMarker& marker = velmora_installer_type_marker;
    const char* text = marker.text;
    const std::size_t length = marker.length;
    // A length the storage cannot hold is no marker text at all.
    if (text == nullptr || length > sizeof(velmora_installer_type_marker.storage)) return {};
    return std::string_view(text, length);
}

std::optional<std::string> bundle_type(std::string_view marker) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> types{{
        {"DEB", "deb"},
        {"RPM", "rpm"},
        {"APP", "appimage"},
        {"MSI", "msi"},
        {"NSS", "nsis"},
    }};
    if (marker.size() != 3) return std::nullopt;
    for (const auto& [letters, type] : types) {
        if (marker == letters) return std::string(type);
    }
    return std::nullopt;
}

}  // namespace velmora::manifest
