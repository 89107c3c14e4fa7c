#include "support/rotating_log.hpp"

#include <fstream>
#include <system_error>
#include <utility>

namespace velmora::support {

namespace fs = std::filesystem;

RotatingLog::RotatingLog(fs::path file, std::uintmax_t max_bytes)
    : m_file(std::move(file)), m_max_bytes(max_bytes) {}

fs::path rotated_file(const fs::path& file) {
    fs::path rotated = file;
    rotated += ".1";
    return rotated;
}

bool RotatingLog::append(std::string_view line) {
    std::error_code error;
    fs::create_directories(m_file.parent_path(), error);
    const std::uintmax_t bytes = line.size() + 1;
    const std::uintmax_t size = fs::file_size(m_file, error);
    // A file that is not there yet (or cannot be measured) has nothing to rotate. A line longer
    // than the bound still gets a file of its own rather than being lost.
    if (!error && size > 0 && size + bytes > m_max_bytes) {
        const fs::path rotated = rotated_file(m_file);
        fs::remove(rotated, error);
        fs::rename(m_file, rotated, error);
        // Another process may have rotated it first; appending to whatever is there is fine.
    }
    std::ofstream out(m_file, std::ios::binary | std::ios::app);
    if (!out) return false;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.put('\n');
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace velmora::support
