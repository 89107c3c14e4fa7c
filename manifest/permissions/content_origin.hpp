#pragma once
// The shell's own content origin. On Linux the web view serves it under a custom scheme of ours;
// pages there count as local, as do http and https pages under the same host.
namespace velmora::manifest {

inline constexpr const char* k_content_scheme = "shell";
inline constexpr const char* k_content_host = "velmora.localhost";

}  // namespace velmora::manifest
