#pragma once
// The installer-type marker: a text reference in a writable data section of its own, which the
// packaging step overwrites with the type of the installer that carries the executable.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::manifest {

// The marker's current text, read from its section.
std::string_view installer_marker();

// The bundle type that a marker text names: "DEB", "RPM", "APP", "MSI" and "NSS" (exactly three
// bytes, case-sensitive) give "deb", "rpm", "appimage", "msi" and "nsis"; anything else none.
std::optional<std::string> bundle_type(std::string_view marker);

}  // namespace velmora::manifest
