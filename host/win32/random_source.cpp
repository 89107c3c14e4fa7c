/*
 * Fills a buffer with random bytes, trying ProcessPrng first and BCryptGenRandom when that export
 * is missing or reports failure. The look-up runs on the first call for the system's sources, and
 * later calls share its result.
 */
#include "host/win32/random_source.hpp"

#include <windows.h>
// after windows.h
#include <bcrypt.h>

namespace velmora::host::win32 {
namespace {

bool preferred_generator(unsigned char* bytes, unsigned long size) {
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, size, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

RandomSources look_up() {
    RandomSources sources;
    sources.fallback = preferred_generator;
    // From the system folder only, so no DLL beside the executable can stand in for it.
    if (HMODULE module =
            LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        // The module stays loaded, because this pointer leads into it for the rest of the process.
        sources.process_prng = reinterpret_cast<decltype(sources.process_prng)>(
            reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
    }
    return sources;
}

}  // namespace

const RandomSources& system_random_sources() {
    static const RandomSources sources = look_up();
    return sources;
}

bool fill_random(unsigned char* bytes, std::size_t size, const RandomSources& sources) {
    // After a failed first source, the fallback writes the whole buffer again.
    if (sources.process_prng && sources.process_prng(bytes, size)) return true;
    return sources.fallback && sources.fallback(bytes, static_cast<unsigned long>(size));
}

}  // namespace velmora::host::win32
