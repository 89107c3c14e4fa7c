#pragma once
// What the opener asks of the desktop it runs on. One implementation per backend; calls come
// from worker threads and may take as long as the desktop needs.
#include <string>
#include <vector>

#include "support/result.hpp"

namespace velmora::host {

class Desktop {
  public:
    virtual ~Desktop() = default;

    enum class ShowOutcome { Shown, NoFileManager, Failed };

    // Opens an address or a path with the handler the desktop has for its scheme or type; a
    // folder opens in the file manager.
    virtual Status open_default(const std::string& target) = 0;
    // Starts `program` (a path, or a name looked up on the search path) with `target` as its
    // one argument, never through a shell.
    virtual Status open_with(const std::string& program, const std::string& target) = 0;
    // Shows the items, all in one folder, selected in the file manager. A failure ends the
    // reveal with its text; `Failed` is a file manager that answered but did not show them.
    virtual Result<ShowOutcome> show_items(const std::vector<std::string>& paths) = 0;
};

}  // namespace velmora::host
