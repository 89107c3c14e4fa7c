// Reads and answers the application's "Error" dialog from another process under wine:
//   dialog_probe texts     prints "<class>\t<text>" for every control of the dialog
//   dialog_probe press OK  clicks the button with that text
//   dialog_probe escape    presses Escape: the key goes through the dialog's own message loop
//                          to the control that has the keyboard focus (or the dialog)
//   dialog_probe close     asks the dialog to close, as its title bar's close button does
// Exits 1 when there is no such dialog (yet), 2 when the control is missing.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

std::wstring text_of(HWND hwnd) {
    const auto length = static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::wstring class_of(HWND hwnd) {
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    return name;
}

BOOL CALLBACK collect(HWND hwnd, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 3;
    HWND dialog = FindWindowW(L"#32770", L"Error");
    if (dialog == nullptr || !IsWindowVisible(dialog)) return 1;
    std::vector<HWND> controls;
    EnumChildWindows(dialog, collect, reinterpret_cast<LPARAM>(&controls));
    const std::wstring command = argv[1];
    if (command == L"texts") {
        for (HWND control : controls) {
            if (!IsWindowVisible(control)) continue;
            std::printf("%s\t%s\n", utf8(class_of(control)).c_str(),
                        utf8(text_of(control)).c_str());
        }
        return 0;
    }
    if (command == L"press" && argc == 3) {
        for (HWND control : controls) {
            if (class_of(control) == L"Button" && text_of(control) == argv[2]) {
                SendMessageW(control, BM_CLICK, 0, 0);
                return 0;
            }
        }
        return 2;
    }
    if (command == L"close") {
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (command == L"escape") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        HWND target = dialog;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread) &&
            thread.hwndFocus != nullptr)
            target = thread.hwndFocus;
        const UINT scan = MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC);
        PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 1 | (static_cast<LPARAM>(scan) << 16));
        PostMessageW(target, WM_KEYUP, VK_ESCAPE,
                     1 | (static_cast<LPARAM>(scan) << 16) | (LPARAM{3} << 30));
        return 0;
    }
    return 3;
}
