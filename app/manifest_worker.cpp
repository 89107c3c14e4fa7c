#include "app/manifest_worker.hpp"

#include <optional>

#include "app/diagnostics.hpp"

namespace velmora::app {

manifest::AppManifest assemble_manifest(const ThreadRunner& run_thread,
                                        const ManifestBuilder& build) {
    std::optional<manifest::AppManifest> built;
    const Status started = run_thread(k_manifest_thread_name, k_manifest_thread_stack, [&] {
        // Any failure on the worker, an exception included, ends the process the same way.
        try {
            auto result = build();
            if (!result) abort_manifest_creation();
            built.emplace(std::move(result).value());
        } catch (...) {
            abort_manifest_creation();
        }
    });
    if (!started) exit_fatally(thread_failure(started.error()));
    return std::move(*built);
}

}  // namespace velmora::app
