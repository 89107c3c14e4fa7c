// Operating-system services on Windows: threads, the random source, folders, the environment.
#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "host/platform.hpp"
#include "host/win32/random_source.hpp"
#include "host/win32/system_message.hpp"
#include "support/wide_text.hpp"

namespace velmora::host {
namespace {

// Lives in run_on_thread's stack frame and borrows the work by pointer, so it is valid only while
// that function is still waiting for the thread.
struct ThreadStart {
    std::wstring name;
    const std::function<void()>* work;
};

DWORD WINAPI run_work(void* argument) {
    const auto* start = static_cast<const ThreadStart*>(argument);
    // SetThreadDescription came with Windows 10 1607: looked up, not imported.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // The name goes on before the work starts, so a debugger shows it throughout. Where the export
    // is missing, the thread runs unnamed.
    if (auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription"))))
        set(GetCurrentThread(), start->name.c_str());
    (*start->work)();
    return 0;
}

const KNOWNFOLDERID* known_folder_id(KnownFolder folder) {
    static const std::pair<KnownFolder, const KNOWNFOLDERID*> k_ids[] = {
        {KnownFolder::Profile, &FOLDERID_Profile},
        {KnownFolder::RoamingAppData, &FOLDERID_RoamingAppData},
        {KnownFolder::LocalAppData, &FOLDERID_LocalAppData},
        {KnownFolder::Desktop, &FOLDERID_Desktop},
        {KnownFolder::Documents, &FOLDERID_Documents},
        {KnownFolder::Downloads, &FOLDERID_Downloads},
        {KnownFolder::Music, &FOLDERID_Music},
        {KnownFolder::Pictures, &FOLDERID_Pictures},
        {KnownFolder::Videos, &FOLDERID_Videos},
        {KnownFolder::Public, &FOLDERID_Public},
        {KnownFolder::Templates, &FOLDERID_Templates},
    };
    // A folder absent from the table gives null, which known_folder turns into an empty result.
    // Temp has no entry because known_folder answers it before coming here.
    for (const auto& [which, id] : k_ids)
        if (which == folder) return id;
    return nullptr;
}

}  // namespace

Status run_on_thread(const std::string& name, std::size_t stack_size,
                     const std::function<void()>& work) {
    ThreadStart start{to_wide(name), &work};
    HANDLE thread = CreateThread(nullptr, stack_size, run_work, &start,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return fail(win32::system_message(GetLastError()));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return Ok{};
}

std::array<std::uint8_t, 16> random_key_bytes() {
    std::array<std::uint8_t, 16> bytes{};
    // Without a random source the key could be guessed; no page may be prepared.
    if (!win32::fill_random(bytes.data(), bytes.size(), win32::system_random_sources()))
        std::abort();
    return bytes;
}

std::optional<std::string> known_folder(KnownFolder folder) {
    if (folder == KnownFolder::Temp) {
        // GetTempPathW's answer ends with a separator and needs at most MAX_PATH + 1 characters.
        std::wstring path(MAX_PATH + 1, L'\0');
        const DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
        if (length == 0 || length > path.size()) return std::nullopt;
        path.resize(length);
        return to_utf8(path);
    }
    const KNOWNFOLDERID* id = known_folder_id(folder);
    if (id == nullptr) return std::nullopt;
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(*id, 0, nullptr, &path);
    std::optional<std::string> found;
    if (SUCCEEDED(result) && path != nullptr) found = to_utf8(path);
    CoTaskMemFree(path);
    return found;
}

// Only builds the path: an identifier of `demo` gives the local application data folder followed
// by `\demo`. Nothing is created or checked on disk.
std::optional<std::string> resolve_webview_data_folder(const std::string& identifier) {
    auto folder = known_folder(KnownFolder::LocalAppData);
    if (!folder) return std::nullopt;
    return *folder + "\\" + identifier;
}

std::optional<std::string> executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return to_utf8(std::filesystem::path(path).parent_path().wstring());
}

void set_environment_variable(const std::string& name, const std::string& value) {
    // The WebView2 loader reads the process environment block, which is what this sets.
    SetEnvironmentVariableW(to_wide(name).c_str(), to_wide(value).c_str());
}

PagePlatform page_platform() {
    return PagePlatform{"windows", "\\", ";", false};
}

}  // namespace velmora::host
