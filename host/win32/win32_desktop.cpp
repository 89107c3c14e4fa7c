/*
 * Opens files, folders and programs through the Windows shell and shows items selected in their
 * folder. Paths arrive as UTF-8, are widened for the system, and go either to execute, which
 * starts something, or to the folder-and-select call, which takes item id lists built by
 * item_list. Both shell calls go through m_launchers, and the code that makes them holds a
 * ComApartment meanwhile. Opening a folder and showing items try the select call first and can
 * fall back to execute.
 */
#include "host/win32/win32_desktop.hpp"

#include <objbase.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "host/win32/system_message.hpp"
#include "support/canonical_path.hpp"
#include "support/wide_text.hpp"
#include "support/windows_command_line.hpp"

namespace velmora::host::win32 {
namespace {

// The shell's functions need COM on the calling thread, which is a worker here.
class ComApartment {
  public:
    ComApartment()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        // Only a successful CoInitializeEx may be balanced. S_FALSE, meaning COM was already
        // initialised on this thread, counts as success, so the apartment that execute opens
        // inside show_items nests correctly.
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    // A copy would call CoUninitialize a second time for one initialisation.
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    HRESULT m_result;
};

struct IdListDeleter {
    void operator()(ITEMIDLIST* list) const { ILFree(list); }
};
using IdList = std::unique_ptr<ITEMIDLIST, IdListDeleter>;

Result<IdList> item_list(const std::wstring& path) {
    IdList list(ILCreateFromPathW(path.c_str()));
    if (!list) return fail("Failed to convert path '" + to_utf8(path) + "' to ITEMIDLIST");
    return list;
}

std::string os_error_text(DWORD code) {
    // Code 2, for example, ends in "(os error 2)".
    return system_message(code) + " (os error " + std::to_string(code) + ")";
}

// Starts `file` through the shell; a failure gives the system's error code.
std::optional<DWORD> execute(const ShellLaunchers& launchers, const std::wstring& file,
                             const wchar_t* verb, const std::wstring* parameters = nullptr) {
    ComApartment apartment;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Synchronous, so that the worker's apartment outlives the launch; no error dialogs, since
    // the failure goes back to the page.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters ? parameters->c_str() : nullptr;
    info.nShow = SW_SHOWNORMAL;
    if (launchers.execute(&info) == TRUE) return std::nullopt;
    return GetLastError();  // read before the apartment closes
}

bool is_directory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Explorer showing the folder itself.
bool show_folder(const ShellLaunchers& launchers, const std::wstring& folder) {
    const Result<std::string> path = canonical_path(to_utf8(folder));
    if (!path) return false;
    // Declared before the list, so the list is freed before COM closes.
    ComApartment apartment;
    Result<IdList> list = item_list(to_wide(*path));
    if (!list) return false;
    PCUITEMID_CHILD items[] = {static_cast<PCUITEMID_CHILD>(list->get())};
    return SUCCEEDED(launchers.open_folder_and_select(list->get(), 1, items, 0));
}

}  // namespace

Status Win32Desktop::open_default(const std::string& target) {
    const std::wstring wide = to_wide(target);
    // A null verb asks the shell for the item's default action.
    const wchar_t* verb = nullptr;
    if (is_directory(wide)) {
        // A failure here is not reported: control falls through to execute with "explore", whose
        // error is the one returned.
        if (show_folder(m_launchers, wide)) return Ok{};
        verb = L"explore";
    }
    if (const auto error = execute(m_launchers, wide, verb)) return fail(os_error_text(*error));
    return Ok{};
}

Status Win32Desktop::open_with(const std::string& program, const std::string& target) {
    // The target is one argument of the program's command line, quoted so that the program's
    // parser gives it back unchanged; no command interpreter takes part.
    const std::wstring parameters = to_wide(quote_windows_argument(target));
    if (const auto error = execute(m_launchers, to_wide(program), nullptr, &parameters)) {
        return fail(os_error_text(*error));
    }
    return Ok{};
}

Result<Desktop::ShowOutcome> Win32Desktop::show_items(const std::vector<std::string>& paths) {
    // Also keeps front() below from being called on an empty vector.
    if (paths.empty()) return ShowOutcome::Failed;
    const std::wstring first = to_wide(paths.front());
    // For C:\a\x.txt this is C:\a; the ids passed below are relative to this folder.
    const std::wstring parent = std::filesystem::path(first).parent_path().wstring();
    ComApartment apartment;
    Result<IdList> folder = item_list(parent);
    if (!folder) return fail(folder.error());
    std::vector<IdList> items;
    std::vector<PCUITEMID_CHILD> children;
    for (const std::string& path : paths) {
        Result<IdList> item = item_list(to_wide(path));
        if (!item) return fail(item.error());
        // Points into the item's own list rather than to a copy, so items must keep the lists
        // alive until the shell call returns. Moving the owner leaves the list's address
        // unchanged.
        children.push_back(ILFindLastID(item->get()));
        items.push_back(std::move(*item));
    }
    const HRESULT shown = m_launchers.open_folder_and_select(
        folder->get(), static_cast<UINT>(children.size()), children.data(), 0);
    if (SUCCEEDED(shown)) return ShowOutcome::Shown;
    if (shown != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return ShowOutcome::Failed;
    if (const auto error =
            execute(m_launchers, parent, is_directory(first) ? L"explore" : nullptr)) {
        return fail(system_message(*error));
    }
    return ShowOutcome::Shown;
}

}  // namespace velmora::host::win32
