#pragma once
// Ownership of GLib allocations: GObjectPtr holds one reference to a GObject, GCharPtr a string
// to be released with g_free.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace velmora::host::gtk {

template <class T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller already owns (a "transfer full" return value).
    static GObjectPtr adopt(T* object) {
        GObjectPtr ptr;
        ptr.m_object = object;
        return ptr;
    }
    // Adds a reference of its own to an object owned elsewhere.
    static GObjectPtr ref(T* object) {
        if (object) g_object_ref(object);
        return adopt(object);
    }

    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr& other) : m_object(other.m_object) {
        if (m_object) g_object_ref(m_object);
    }
    GObjectPtr& operator=(const GObjectPtr& other) {
        if (this != &other) *this = GObjectPtr::ref(other.m_object);
        return *this;
    }
    ~GObjectPtr() { reset(); }

    void reset() {
        if (m_object) g_object_unref(std::exchange(m_object, nullptr));
    }
    T* get() const { return m_object; }
    // Gives the reference up to the caller.
    T* release() { return std::exchange(m_object, nullptr); }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    T* m_object = nullptr;
};

struct GFree {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace velmora::host::gtk
