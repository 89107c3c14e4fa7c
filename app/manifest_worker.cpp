#include "app/manifest_worker.hpp"

#include <optional>

#include "app/diagnostics.hpp"

namespace velmora::app {

manifest::AppManifest assemble_manifest(const ThreadRunner& run_thread,
                                        const ManifestBuilder& build) {
    std::optional<manifest::AppManifest> built;
    const Status started = run_thread(k_manifest_thread_name, k_manifest_thread_stack, [&] {
        auto result = build();
        if (!result) abort_manifest_creation();
        built.emplace(std::move(result).value());
    });
    if (!started) exit_fatally(thread_failure(started.error()));
    return std::move(*built);
}

}  // namespace velmora::app
