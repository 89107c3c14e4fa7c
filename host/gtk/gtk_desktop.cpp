#include "host/gtk/gtk_desktop.hpp"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "host/gtk/gerror_ptr.hpp"
#include "host/gtk/gobject_ptr.hpp"
#include "support/os_error.hpp"

namespace velmora::host::gtk {
namespace {

std::string errno_text(int number) {
    return os_error_text(std::error_code(number, std::generic_category()));
}

// An address has a scheme; anything else is a path, taken relative to the working folder.
Result<std::string> target_uri(const std::string& target) {
    // Text such as "mailto:someone" has a scheme and is returned unchanged, with no look at the
    // disk.
    if (GCharPtr scheme{g_uri_parse_scheme(target.c_str())}) return target;
    struct stat info {};
    // g_filename_to_uri does not check that the file exists, so a missing path is caught here,
    // with the system's own reason.
    if (::stat(target.c_str(), &info) != 0) return fail(errno_text(errno));
    std::error_code error;
    // g_filename_to_uri accepts only absolute paths.
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    if (error) return fail(os_error_text(error));
    GErrorPtr failure;
    GCharPtr uri{g_filename_to_uri(absolute.c_str(), nullptr, failure.out())};
    if (!uri) return fail(failure.message());
    return std::string(uri.get());
}

// A name without a slash is looked up on the search path, as a shell would.
Result<std::string> resolve_program(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        if (::access(program.c_str(), X_OK) != 0) return fail(errno_text(errno));
        return program;
    }
    GCharPtr found{g_find_program_in_path(program.c_str())};
    // The lookup gives no reason for a miss, so an unknown or empty name is reported as "no such
    // file".
    if (!found || program.empty()) return fail(errno_text(ENOENT));
    return std::string(found.get());
}

}  // namespace

Status GtkDesktop::open_default(const std::string& target) {
    Result<std::string> uri = target_uri(target);
    if (!uri) return fail(uri.error());
    GErrorPtr failure;
    if (!g_app_info_launch_default_for_uri(uri->c_str(), nullptr, failure.out())) {
        return fail(failure.message());
    }
    return Ok{};
}

Status GtkDesktop::open_with(const std::string& program, const std::string& target) {
    Result<std::string> path = resolve_program(program);
    if (!path) return fail(path.error());
    // The array must end in null, and it borrows both strings, which outlive the call below.
    const char* argv[] = {path->c_str(), target.c_str(), nullptr};
    GErrorPtr failure;
    // GLib reaps the child when it ends; dropping our reference does not stop it.
    auto process = GObjectPtr<GSubprocess>::adopt(
        g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, failure.out()));
    if (!process) return fail(failure.message());
    return Ok{};
}

Result<GtkDesktop::ShowOutcome> GtkDesktop::show_items(const std::vector<std::string>& paths) {
    GErrorPtr failure;
    auto bus = GObjectPtr<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, failure.out()));
    if (!bus) return ShowOutcome::NoFileManager;

    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& path : paths) {
        GCharPtr uri{g_filename_to_uri(path.c_str(), nullptr, nullptr)};
        if (uri) g_variant_builder_add(&uris, "s", uri.get());
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, failure.out());
    if (reply) {
        g_variant_unref(reply);
        return ShowOutcome::Shown;
    }
    const bool no_service =
        g_error_matches(failure.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(failure.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(failure.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    return no_service ? ShowOutcome::NoFileManager : ShowOutcome::Failed;
}

}  // namespace velmora::host::gtk
