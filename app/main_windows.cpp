// velmora-app.exe: the hosted front end in a native window. Command-line arguments are ignored.
// A graphical-subsystem program built with -municode: the C runtime enters here.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "app/run.hpp"

int wmain() {
    // Diagnostics end with a line feed alone, as on every platform: no text-mode translation.
    _setmode(_fileno(stderr), _O_BINARY);
    velmora::app::run(velmora::app::shipped_options());
}
