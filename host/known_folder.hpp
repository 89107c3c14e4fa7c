#pragma once
// The user's and the system's folders that Windows names (its known folders), which the path
// plugin's base directories follow there.
namespace velmora::host {

enum class KnownFolder {
    Profile,
    RoamingAppData,
    LocalAppData,
    Desktop,
    Documents,
    Downloads,
    Music,
    Pictures,
    Videos,
    Public,
    Templates,
    // Not a known folder of Windows' but the folder for temporary files it names all the same.
    Temp,
};

}  // namespace velmora::host
