// On Windows the file system resolves the path itself (GetFinalPathNameByHandleW), so that a
// failure carries the system's own message and number, as every other failure there does.
#include <windows.h>

#include <memory>
#include <string_view>

#include "support/canonical_path.hpp"
#include "support/os_error.hpp"
#include "support/wide_text.hpp"

namespace velmora {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// The extended-length prefix stays only where the path needs it.
std::wstring without_prefix(std::wstring path) {
    constexpr std::wstring_view prefix = L"\\\\?\\";
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    if (path.size() >= MAX_PATH) return path;
    if (path.starts_with(unc)) return L"\\\\" + path.substr(unc.size());
    if (path.starts_with(prefix) && path.size() > prefix.size() + 1 &&
        path[prefix.size() + 1] == L':')
        return path.substr(prefix.size());
    return path;
}

}  // namespace

Result<std::string> canonical_path(const std::string& path) {
    // No access asked for: the handle only names the file (a folder needs backup semantics).
    HANDLE opened = CreateFileW(to_wide(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return fail(windows_error_text(GetLastError()));
    const std::unique_ptr<void, HandleCloser> file(opened);
    const DWORD needed = GetFinalPathNameByHandleW(file.get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (needed == 0) return fail(windows_error_text(GetLastError()));
    std::wstring resolved(needed, L'\0');
    const DWORD written =
        GetFinalPathNameByHandleW(file.get(), resolved.data(), needed, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= needed) return fail(windows_error_text(GetLastError()));
    resolved.resize(written);
    return to_utf8(without_prefix(std::move(resolved)));
}

}  // namespace velmora
