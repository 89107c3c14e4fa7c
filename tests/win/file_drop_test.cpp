// The shell's file drop target against data objects holding a real DROPFILES block or other data,
// and its registration on a real window tree (under wine and Xvfb; OLE's registration works
// there, WebView2 does not exist).
#include <gtest/gtest.h>

#include <windows.h>
// after windows.h
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/win32/file_drop_registration.hpp"
#include "host/win32/file_drop_target.hpp"

namespace velmora::host::win32 {
namespace {

// A data object holding blocks of global memory by clipboard format, as a drag source offers them.
class TestData final : public ComObject<TestData, IDataObject> {
  public:
    TestData() : ComObject<TestData, IDataObject>(IID_IDataObject) {}

    void put(CLIPFORMAT format, std::vector<std::uint8_t> bytes) {
        m_blocks[format] = std::move(bytes);
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        const auto& bytes = m_blocks.at(format->cfFormat);
        // The receiver frees the block: each call hands out a copy.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (block == nullptr) return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (format == nullptr) return E_INVALIDARG;
        if (!(format->tymed & TYMED_HGLOBAL) || !m_blocks.contains(format->cfFormat))
            return DV_E_FORMATETC;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

  private:
    std::map<CLIPFORMAT, std::vector<std::uint8_t>> m_blocks;
};

// A DROPFILES block as the Windows shell writes one: the header, then each path with its
// terminator, then one more terminator.
std::vector<std::uint8_t> dropfiles(const std::vector<std::wstring>& paths) {
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    std::wstring list;
    for (const std::wstring& path : paths) list += path + L'\0';
    list += L'\0';
    std::vector<std::uint8_t> bytes(sizeof header + list.size() * sizeof(wchar_t));
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
    return bytes;
}

ComPtr<TestData> files(const std::vector<std::wstring>& paths) {
    ComPtr<TestData> data;
    data.Attach(new TestData());
    data->put(CF_HDROP, dropfiles(paths));
    return data;
}

ComPtr<TestData> text(const std::wstring& value) {
    ComPtr<TestData> data;
    data.Attach(new TestData());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.c_str());
    data->put(CF_UNICODETEXT,
              std::vector<std::uint8_t>(bytes, bytes + (value.size() + 1) * sizeof(wchar_t)));
    return data;
}

// One window for all cases: wine takes seconds to close a window without a window manager.
struct FileDrop : ::testing::Test {
    static void SetUpTestSuite() {
        OleInitialize(nullptr);
        // A frame and a caption offset the client area from the window's position.
        window = CreateWindowExW(0, L"STATIC", L"drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90,
                                 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    static void TearDownTestSuite() {
        if (window) DestroyWindow(window);
        window = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(window, nullptr);
        ClientToScreen(window, &client_origin);
        target = FileDropTarget::create(
            window, [this](const WindowEvent& event) { events.push_back(event); });
    }

    // A point of the client area, in screen coordinates as OLE gives it.
    POINTL at(int x, int y) const { return {client_origin.x + x, client_origin.y + y}; }

    static inline HWND window = nullptr;
    POINT client_origin{0, 0};
    ComPtr<FileDropTarget> target;
    std::vector<WindowEvent> events;
};

using Kind = WindowEvent::Kind;

TEST_F(FileDrop, FilesDraggedInAndDroppedAreReportedWithTheirPathsAndClientPositions) {
    const std::vector<std::wstring> paths{
        L"C:\\Users\\Zo\u00eb\\Desktop\\\u6587\u4ef6 \u00fcber.txt",
        L"C:\\Program Files\\notes.md",
        L"\\\\server\\share\\\U0001F600.png",
    };
    const std::vector<std::string> utf8{
        "C:\\Users\\Zo\xc3\xab\\Desktop\\\xe6\x96\x87\xe4\xbb\xb6 \xc3\xbc"
        "ber.txt",
        "C:\\Program Files\\notes.md",
        "\\\\server\\share\\\xf0\x9f\x98\x80.png",
    };
    const auto data = files(paths);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, at(30, 20), &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    for (const POINTL point : {at(30, 20), at(31, 25), at(31, 25), at(-5, 400)}) {
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(target->DragOver(MK_LBUTTON, point, &effect), S_OK);
        EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    }
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->Drop(data.Get(), 0, at(40, 50), &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});

    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Kind::DragEntered);
    EXPECT_EQ(events[0].paths, utf8);
    EXPECT_EQ(events[0].position, (PhysicalPosition{30, 20}));
    // A pointer that rests is no news.
    EXPECT_EQ(events[1].kind, Kind::DragMoved);
    EXPECT_EQ(events[1].position, (PhysicalPosition{31, 25}));
    EXPECT_EQ(events[2].kind, Kind::DragMoved);
    EXPECT_EQ(events[2].position, (PhysicalPosition{-5, 400}));
    EXPECT_EQ(events[3].kind, Kind::DragDropped);
    EXPECT_EQ(events[3].paths, utf8);
    EXPECT_EQ(events[3].position, (PhysicalPosition{40, 50}));
}

TEST_F(FileDrop, AFileDragThatLeavesEndsWithALeaveAndTheNextStartsAfresh) {
    const auto data = files({L"C:\\a.txt"});
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data.Get(), MK_LBUTTON, at(1, 2), &effect);
    ASSERT_EQ(target->DragLeave(), S_OK);
    // OLE may say so again; nothing is left to end.
    target->DragLeave();
    effect = DROPEFFECT_COPY;
    target->DragEnter(files({L"D:\\b.txt", L"D:\\c.txt"}).Get(), MK_LBUTTON, at(3, 4), &effect);

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::DragEntered);
    EXPECT_EQ(events[1].kind, Kind::DragLeft);
    EXPECT_EQ(events[2].kind, Kind::DragEntered);
    EXPECT_EQ(events[2].paths, (std::vector<std::string>{"D:\\b.txt", "D:\\c.txt"}));
}

// Text and links are not the shell's to take, and nothing else can take them here: they are
// refused, and the page hears nothing.
TEST_F(FileDrop, OtherDataIsRefusedWithoutEvents) {
    const auto data = text(L"https://example.com/");
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, at(5, 5), &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragOver(MK_LBUTTON, at(6, 6), &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->Drop(data.Get(), 0, at(6, 6), &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    target->DragLeave();
    EXPECT_TRUE(events.empty());

    DWORD unused = 0;
    EXPECT_EQ(target->DragEnter(data.Get(), 0, at(0, 0), nullptr), E_INVALIDARG);
    EXPECT_EQ(target->DragEnter(nullptr, 0, at(0, 0), &unused), S_OK);
    EXPECT_EQ(unused, DWORD{DROPEFFECT_NONE});
}

TEST(FileDropEffect, CopiesOrLinksButNeverMovesTheFilesAway) {
    const std::pair<DWORD, DWORD> cases[] = {
        {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY},
        {DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_MOVE, DROPEFFECT_NONE},
        {DROPEFFECT_NONE, DROPEFFECT_NONE},
    };
    for (const auto& [allowed, chosen] : cases) EXPECT_EQ(file_drop_effect(allowed), chosen);
}

// The tree of windows a windowed web view makes: the window, a host window inside it and the
// content's window inside that, each with a drop target of the engine's own.
TEST_F(FileDrop, RegistrationTakesEveryWindowOfTheTreeAndGivesThemBack) {
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, window,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, host,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(content, nullptr);
    std::vector<WindowEvent> engine_events;
    const auto engine = FileDropTarget::create(
        window, [&](const WindowEvent& event) { engine_events.push_back(event); });
    ASSERT_EQ(RegisterDragDrop(host, engine.Get()), S_OK);
    ASSERT_EQ(RegisterDragDrop(content, engine.Get()), S_OK);

    {
        FileDropRegistration registration(window, target);
        EXPECT_EQ(registration.windows(), (std::vector<HWND>{window, host, content}));
        // Each window holds one registration while taken and none afterwards: the engine's was
        // revoked, not left beneath the shell's.
        for (HWND taken : {window, host, content})
            EXPECT_EQ(RegisterDragDrop(taken, engine.Get()), DRAGDROP_E_ALREADYREGISTERED);
    }
    for (HWND freed : {window, host, content}) {
        EXPECT_EQ(RegisterDragDrop(freed, engine.Get()), S_OK);
        EXPECT_EQ(RevokeDragDrop(freed), S_OK);
    }

    // Once the registration is gone the target reports nothing, whoever still holds it.
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(files({L"C:\\late.txt"}).Get(), MK_LBUTTON, at(1, 1), &effect);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(engine_events.empty());
    DestroyWindow(host);
}

}  // namespace
}  // namespace velmora::host::win32
