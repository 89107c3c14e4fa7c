#pragma once
// The shell's own content origin, served by the web view under a custom scheme of ours. Pages
// there count as local.
namespace velmora::manifest {

inline constexpr const char* k_content_scheme = "shell";
inline constexpr const char* k_content_host = "velmora.localhost";

}  // namespace velmora::manifest
