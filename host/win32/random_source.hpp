#pragma once
// The invoke key's random bytes: ProcessPrng, the system's own generator (bcryptprimitives.dll,
// Windows 8 and later), and BCryptGenRandom where that export is missing (as under wine).
#include <cstddef>
#include <cstdint>

namespace velmora::host::win32 {

struct RandomSources {
    // BOOL ProcessPrng(PBYTE, SIZE_T); null when the export is missing.
    int(__stdcall* process_prng)(unsigned char*, std::size_t) = nullptr;
    // Fills a buffer from the system-preferred generator; false on failure.
    bool (*fallback)(unsigned char*, unsigned long) = nullptr;
};

// The system's sources, looked up once.
const RandomSources& system_random_sources();

// Fills `bytes` from the first source that works; false when none does.
bool fill_random(unsigned char* bytes, std::size_t size, const RandomSources& sources);

}  // namespace velmora::host::win32
