#pragma once
// The name under which one process of the application claims its web view data folder, so that
// a second launch on the same folder hands over to the first instead of sharing the profile.
#include <string>
#include <string_view>

namespace velmora::host {

// The application identifier and a stable hash of the data folder: processes on other folders
// (another data home, a test's private one) stay independent. Made of letters, digits,
// underscores and dots, no element starting with a digit: a valid D-Bus bus name, and a valid
// Windows object name.
std::string instance_name(std::string_view identifier, std::string_view data_folder);

}  // namespace velmora::host
