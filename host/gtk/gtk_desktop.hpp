#pragma once
// The opener's desktop on Linux: GIO's default handlers, programs started without a shell, and
// the file manager's service on the session bus.
#include "host/desktop.hpp"

namespace velmora::host::gtk {

class GtkDesktop final : public Desktop {
  public:
    Status open_default(const std::string& target) override;
    Status open_with(const std::string& program, const std::string& target) override;
    Result<ShowOutcome> show_items(const std::vector<std::string>& paths) override;
};

}  // namespace velmora::host::gtk
