// velmora-app: the hosted front end in a native window. Command-line arguments are ignored.
#include "app/run.hpp"

int main() {
    velmora::app::run(velmora::app::shipped_options());
}
