#pragma once
// COM plumbing for the WebView2 API without WRL's RuntimeClass, which mingw-w64 lacks: owned
// pointers (mingw's ComPtr) and handler objects made from lambdas.
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

namespace velmora::host::win32 {

using Microsoft::WRL::ComPtr;

// The reference count of a COM object of this backend. The object deletes itself on its last
// Release, as COM requires: its creator hands it to a ComPtr at once.
template <class Derived, class Interface>
class ComObject : public Interface {
  public:
    explicit ComObject(const IID& iid) : m_iid(iid) {}
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == m_iid || iid == IID_IUnknown) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

  private:
    const IID m_iid;
    std::atomic<ULONG> m_references{1};
};

template <class Interface, class Signature = decltype(&Interface::Invoke)>
class Handler;

// Implements a WebView2 handler interface (one Invoke method) with a function.
template <class Interface, class Class, class... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Class::*)(Args...)> final
    : public ComObject<Handler<Interface>, Interface> {
  public:
    Handler(const IID& iid, std::function<HRESULT(Args...)> function)
        : ComObject<Handler<Interface>, Interface>(iid), m_function(std::move(function)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_function(args...); }

  private:
    std::function<HRESULT(Args...)> m_function;
};

template <class Interface, class Function>
ComPtr<Interface> make_handler(const IID& iid, Function&& function) {
    ComPtr<Interface> handler;
    handler.Attach(new Handler<Interface>(iid, std::forward<Function>(function)));
    return handler;
}

// A string the callee allocated with CoTaskMemAlloc, freed when this goes.
class CoTaskString {
  public:
    CoTaskString() = default;
    ~CoTaskString() { CoTaskMemFree(m_text); }
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    LPWSTR* out() { return &m_text; }
    const wchar_t* get() const { return m_text ? m_text : L""; }

  private:
    LPWSTR m_text = nullptr;
};

// A copy of `text` for a caller that frees it with CoTaskMemFree.
inline HRESULT co_task_copy(const std::wstring& text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) return E_OUTOFMEMORY;
    std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
    return S_OK;
}

}  // namespace velmora::host::win32
