#pragma once
// The per-user folder in which the web view keeps its profile, named after the application
// identifier. The caller reads the environment; this only decides.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::host {

// `<XDG data home>/<identifier>`: $XDG_DATA_HOME when it is set to an absolute path (a relative
// or empty value is ignored, as XDG asks), else $HOME/.local/share. None without either.
std::optional<std::string> webview_data_folder(std::optional<std::string> xdg_data_home,
                                               std::optional<std::string> home,
                                               std::string_view identifier);

}  // namespace velmora::host
