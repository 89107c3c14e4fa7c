/*
 * Opens files and addresses through the Windows shell and selects files in Explorer. Each
 * operation sets up COM for its own duration, converts its UTF-8 input to UTF-16 and reports the
 * shell's answer as a status or outcome.
 */
#include "host/win32/win32_desktop.hpp"

#include <windows.h>
// after windows.h
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <memory>

#include "host/win32/wide_text.hpp"
#include "support/windows_command_line.hpp"

namespace velmora::host::win32 {
namespace {

// The shell's functions need COM on the calling thread, which is a worker here.
class ComApartment {
  public:
    ComApartment()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        // Success includes S_FALSE, COM already initialised on this thread, which also needs its
        // matching CoUninitialize. A failed initialisation must not be balanced.
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    HRESULT m_result;
};

Status shell_execute(const std::wstring& file, const std::wstring* parameters) {
    ComApartment apartment;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC makes the shell finish its work before returning, because the apartment closes right
    // after. FLAG_NO_UI returns an error instead of showing a dialog.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters ? parameters->c_str() : nullptr;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return fail(system_message(GetLastError()));
    return Ok{};
}

struct IdListDeleter {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using IdList = std::unique_ptr<ITEMIDLIST, IdListDeleter>;

IdList parse_name(const std::string& path) {
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(to_wide(path).c_str(), nullptr, &list, 0, nullptr)))
        return nullptr;
    return IdList(list);
}

}  // namespace

Status Win32Desktop::open_default(const std::string& target) {
    return shell_execute(to_wide(target), nullptr);
}

Status Win32Desktop::open_with(const std::string& program, const std::string& target) {
    // The target is one argument of the program's command line, quoted so that the program's
    // parser gives it back unchanged; no command interpreter takes part.
    const std::wstring parameters = to_wide(quote_windows_argument(target));
    return shell_execute(to_wide(program), &parameters);
}

Desktop::ShowOutcome Win32Desktop::show_items(const std::vector<std::string>& paths) {
    if (paths.empty()) return ShowOutcome::Failed;
    ComApartment apartment;
    // The first path decides the folder: for C:\a\b.txt it is C:\a. The other paths are expected
    // to lie in that folder too, because each is passed on by its last component alone.
    const std::string folder_path =
        to_utf8(std::filesystem::path(to_wide(paths.front())).parent_path().wstring());
    IdList folder = parse_name(folder_path);
    if (!folder) return ShowOutcome::Failed;
    std::vector<IdList> items;
    std::vector<PCUITEMID_CHILD> children;
    for (const std::string& path : paths) {
        IdList item = parse_name(path);
        // One path that can't be resolved fails the call before Explorer opens.
        if (!item) return ShowOutcome::Failed;
        // ILFindLastID points inside the item's own list, so `items` has to keep each list alive
        // until the shell call below returns. Moving the owning pointer doesn't move the list.
        children.push_back(ILFindLastID(item.get()));
        items.push_back(std::move(item));
    }
    const HRESULT shown = SHOpenFolderAndSelectItems(
        folder.get(), static_cast<UINT>(children.size()), children.data(), 0);
    return SUCCEEDED(shown) ? ShowOutcome::Shown : ShowOutcome::Failed;
}

}  // namespace velmora::host::win32
