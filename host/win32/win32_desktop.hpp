#pragma once
// The desktop's handlers on Windows: the shell's default handler, named programs, Explorer.
#include "host/desktop.hpp"

namespace velmora::host::win32 {

class Win32Desktop final : public Desktop {
  public:
    Status open_default(const std::string& target) override;
    Status open_with(const std::string& program, const std::string& target) override;
    ShowOutcome show_items(const std::vector<std::string>& paths) override;
};

}  // namespace velmora::host::win32
