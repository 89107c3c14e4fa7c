#pragma once
// Ownership of the GError a GLib call reports through its GError** argument.
#include <glib.h>

#include <string>

namespace velmora::host::gtk {

class GErrorPtr {
  public:
    GErrorPtr() = default;
    GErrorPtr(const GErrorPtr&) = delete;
    GErrorPtr& operator=(const GErrorPtr&) = delete;
    ~GErrorPtr() {
        if (m_error) g_error_free(m_error);
    }

    // For the call's GError** argument; GLib requires it to point at null.
    GError** out() { return &m_error; }
    GError* get() const { return m_error; }
    explicit operator bool() const { return m_error != nullptr; }
    std::string message() const { return m_error ? m_error->message : std::string(); }

  private:
    GError* m_error = nullptr;
};

}  // namespace velmora::host::gtk
