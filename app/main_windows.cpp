// velmora-app.exe: the hosted front end in a native window. Command-line arguments are ignored.
// A graphical-subsystem program built with -municode: the C runtime enters here.
#include "app/run.hpp"

int wmain() {
    velmora::app::run(velmora::app::shipped_options());
}
