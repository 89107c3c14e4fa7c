#pragma once
// A fresh directory per test, removed with everything in it when the test ends. mkdtemp picks
// the name (on Windows, which has none, a random name that only the call creating it can take),
// so tests running side by side (ctest -j, two build trees) never share one.
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmora::testing {

class ScratchDirectory {
  public:
    explicit ScratchDirectory(const std::string& prefix) {
#ifdef _WIN32
        const auto base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate = base / (prefix + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                m_path = candidate;
                return;
            }
        }
        throw std::runtime_error("no fresh directory under " + base.string());
#else
        std::string pattern = (std::filesystem::canonical(std::filesystem::temp_directory_path()) /
                               (prefix + "XXXXXX"))
                                  .string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        m_path = pattern;
#endif
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const {
        return m_path;
    }
    std::filesystem::path operator/(const std::string& name) const {
        return m_path / name;
    }

  private:
    std::filesystem::path m_path;
};

}  // namespace velmora::testing
