/*
 * An empty name gives "Hello, ! You've been greeted from C++!".
 */
#include "app/greet.hpp"

namespace velmora::app {

std::string greet(std::string_view name) {
    return "Hello, " + std::string(name) + "! You've been greeted from C++!";
}

}  // namespace velmora::app
