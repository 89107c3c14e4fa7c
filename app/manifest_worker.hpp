#pragma once
// Builds the manifest on a short-lived worker thread with a large stack while the caller waits.
#include <cstddef>
#include <functional>
#include <string>

#include "manifest/app_manifest.hpp"
#include "support/result.hpp"

namespace velmora::app {

inline constexpr const char* k_manifest_thread_name = "generated shell context creation";
inline constexpr std::size_t k_manifest_thread_stack = 8 * 1024 * 1024;

using ThreadRunner = std::function<Status(const std::string& name, std::size_t stack_size,
                                          const std::function<void()>& work)>;
using ManifestBuilder = std::function<Result<manifest::AppManifest>()>;

// Either returns the manifest or ends the process with the matching diagnostic and status 101.
manifest::AppManifest assemble_manifest(const ThreadRunner& run_thread,
                                        const ManifestBuilder& build);

}  // namespace velmora::app
