#pragma once
// The desktop's handlers on Windows: the shell's default handler, named programs, Explorer.
#include <windows.h>
// after windows.h
#include <shellapi.h>
#include <shlobj.h>

#include "host/desktop.hpp"

namespace velmora::host::win32 {

// The two shell functions that show or start something, replaceable so that tests can see what
// would have been started and make the shell fail.
struct ShellLaunchers {
    HRESULT(WINAPI* open_folder_and_select)
    (PCIDLIST_ABSOLUTE, UINT, PCUITEMID_CHILD_ARRAY, DWORD) = &SHOpenFolderAndSelectItems;
    BOOL(WINAPI* execute)(SHELLEXECUTEINFOW*) = &ShellExecuteExW;
};

class Win32Desktop final : public Desktop {
  public:
    explicit Win32Desktop(ShellLaunchers launchers = {}) : m_launchers(launchers) {}

    // A folder opens in Explorer (its "explore" verb if Explorer cannot show it); anything else
    // takes the system's default action for it.
    Status open_default(const std::string& target) override;
    Status open_with(const std::string& program, const std::string& target) override;
    // When Explorer reports the folder missing, the folder is started instead ("explore" when
    // the first item is a folder itself); any other refusal of Explorer is not worked around.
    Result<ShowOutcome> show_items(const std::vector<std::string>& paths) override;

  private:
    ShellLaunchers m_launchers;
};

}  // namespace velmora::host::win32
