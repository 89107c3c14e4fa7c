// velmora-app-dev: the application for working on a front end. Developer tools are on, the page's
// console reaches stderr, and VELMORA_TRACE ("calls", or "payloads" to add each call's arguments
// and reply) writes a line per bridge call to stderr.
#include <cstdlib>

#include "app/run.hpp"

int main() {
    velmora::app::StartupOptions options = velmora::app::shipped_options();
    options.development.enabled = true;
    if (const char* trace = std::getenv("VELMORA_TRACE"))
        options.development.trace = velmora::bridge::trace_detail(trace);
    velmora::app::run(options);
}
