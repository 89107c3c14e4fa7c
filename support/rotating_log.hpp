#pragma once
// A log file that never grows past a bound: when a line would take it over, the file becomes
// "<name>.1" (replacing the one before) and a new file starts. At most twice the bound is kept.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velmora::support {

class RotatingLog {
  public:
    RotatingLog(std::filesystem::path file, std::uintmax_t max_bytes);

    // Appends `line` and a line feed, creating the folder and the file when missing. False when
    // the line could not be written; the caller has nowhere better to report that.
    bool append(std::string_view line);

    const std::filesystem::path& file() const { return m_file; }

  private:
    std::filesystem::path m_file;
    std::uintmax_t m_max_bytes;
};

// The file a rotation moves `file` to.
std::filesystem::path rotated_file(const std::filesystem::path& file);

}  // namespace velmora::support
