#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "plugins/image/image_commands.hpp"

#if defined(_WIN32)
#include <windows.h>

#include "support/os_error.hpp"
#include "support/wide_text.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::shell {
namespace {

// No image file this large decodes within the pixel limit anyway.
constexpr std::size_t k_max_image_file_bytes = std::size_t{64} << 20;

Failure too_large(const std::string& path) {
    return fail("the image file " + path + " is larger than " +
                std::to_string(k_max_image_file_bytes >> 20) + " MiB");
}

Failure not_regular(const std::string& path) {
    return fail("the image file " + path + " is not a regular file");
}

#if defined(_WIN32)

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using File = std::unique_ptr<void, HandleCloser>;

Failure system_failure(const std::string& what) {
    return fail(what + ": " + windows_error_text(GetLastError()));
}

// Opened first and checked through the same handle, so that what is checked is what is read:
// only a file on a disk. A named pipe, a console or another device could hold the worker, or
// be read to the size limit. A folder opens (with backup semantics) only to be refused.
Result<File> open_regular(const std::string& path, std::size_t& size) {
    HANDLE opened = CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return system_failure("cannot open the image file " + path);
    File file(opened);
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(opened);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return system_failure("cannot read the image file " + path);
    if (type != FILE_TYPE_DISK) return not_regular(path);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(opened, &information))
        return system_failure("cannot read the image file " + path);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return not_regular(path);
    size = static_cast<std::size_t>(std::uint64_t{information.nFileSizeHigh} << 32 |
                                    information.nFileSizeLow);
    return file;
}

long long read_some(const File& file, std::uint8_t* into, std::size_t capacity) {
    DWORD got = 0;
    if (!ReadFile(file.get(), into, static_cast<DWORD>(capacity), &got, nullptr)) return -1;
    return got;
}

Failure read_failure(const std::string& path) {
    return system_failure("cannot read the image file " + path);
}

#else

Failure os_failure(const std::string& what, int error) {
    return fail(what + ": " + std::strerror(error) + " (os error " + std::to_string(error) + ")");
}

// An open file descriptor, closed with its owner.
class File {
  public:
    explicit File(int descriptor) : m_descriptor(descriptor) {}
    File(File&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    File& operator=(File&&) = delete;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    int get() const { return m_descriptor; }

  private:
    int m_descriptor;
};

// Opened without waiting for a writer (a FIFO would otherwise hold the worker until one came)
// and checked once open, so that what is checked is what is read.
Result<File> open_regular(const std::string& path, std::size_t& size) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return os_failure("cannot open the image file " + path, errno);
    File file(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return os_failure("cannot read the image file " + path, errno);
    // A folder fails as reading it always has.
    if (S_ISDIR(status.st_mode)) return os_failure("cannot read the image file " + path, EISDIR);
    if (!S_ISREG(status.st_mode)) return not_regular(path);
    size = static_cast<std::size_t>(status.st_size);
    return file;
}

long long read_some(const File& file, std::uint8_t* into, std::size_t capacity) {
    ssize_t got = 0;
    do {
        got = ::read(file.get(), into, capacity);
    } while (got < 0 && errno == EINTR);
    return got;
}

Failure read_failure(const std::string& path) {
    return os_failure("cannot read the image file " + path, errno);
}

#endif

}  // namespace

// Only a regular file is read: a FIFO nobody writes to would hold a worker for good, and a
// device such as /dev/zero would be read to the size limit on every call.
Result<bridge::Bytes> read_image_file(const std::string& path) {
    std::size_t size = 0;
    auto file = open_regular(path, size);
    if (!file) return Failure{file.error()};
    if (size > k_max_image_file_bytes) return too_large(path);
    bridge::Bytes bytes;
    bytes.reserve(size);
    std::uint8_t chunk[65536];
    while (true) {
        const long long got = read_some(*file, chunk, sizeof chunk);
        if (got < 0) return read_failure(path);
        if (got == 0) break;
        // The file may have grown since it was measured.
        if (bytes.size() + static_cast<std::size_t>(got) > k_max_image_file_bytes)
            return too_large(path);
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

}  // namespace velmora::shell
