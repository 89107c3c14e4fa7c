// One process per data folder: the first launch owns the instance name on the session bus and
// answers org.freedesktop.Application.Activate by bringing its windows to the front; a later
// launch finds the name taken, asks the owner to activate and ends.
#include <algorithm>
#include <string>

#include "host/gtk/gerror_ptr.hpp"
#include "host/gtk/gtk_host.hpp"

namespace velmora::host::gtk {
namespace {

constexpr const char* k_interface_xml =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";
constexpr guint32 k_do_not_queue = 4;   // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr guint32 k_primary_owner = 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
constexpr guint32 k_already_owner = 4;  // DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER
constexpr int k_call_timeout_ms = 10000;

// The object path that belongs to a bus name, as the desktop's application interface has it.
std::string object_path(const std::string& name) {
    std::string path = "/" + name;
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
};

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    if (g_strcmp0(method, "Activate") == 0) static_cast<GtkHost*>(data)->present_windows();
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable k_vtable = {on_method_call, nullptr, nullptr, {}};

}  // namespace

bool GtkHost::hand_over_to_running_instance(const std::string& instance_name) {
    GErrorPtr error;
    auto bus = GObjectPtr<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) return false;  // no session bus: nothing to hand over to
    const std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> node(
        g_dbus_node_info_new_for_xml(k_interface_xml, nullptr));
    const std::string path = object_path(instance_name);

    // The object answers before the name is taken, so no later launch finds the name unanswered.
    const guint object = g_dbus_connection_register_object(
        bus.get(), path.c_str(), node->interfaces[0], &k_vtable, this, nullptr, nullptr);
    const VariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", instance_name.c_str(), k_do_not_queue),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, nullptr));
    guint32 outcome = 0;
    if (reply) g_variant_get(reply.get(), "(u)", &outcome);
    if (!reply || outcome == k_primary_owner || outcome == k_already_owner) {
        // Without an answer from the bus this process runs on its own, as without a bus.
        m_instance_bus = std::move(bus);
        m_instance_object = object;
        return false;
    }
    if (object != 0) g_dbus_connection_unregister_object(bus.get(), object);
    const VariantPtr activated(g_dbus_connection_call_sync(
        bus.get(), instance_name.c_str(), path.c_str(), "org.freedesktop.Application", "Activate",
        g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, nullptr));
    // Ends either way: starting a second process on the same profile is what this prevents.
    return true;
}

void GtkHost::present_windows() {
    for (auto& [label, state] : m_windows) {
        if (state->window) gtk_window_present(state->window);
    }
}

}  // namespace velmora::host::gtk
