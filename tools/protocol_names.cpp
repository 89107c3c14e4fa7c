// Writes, as JSON on standard output, the names the bridge's scripts get from bridge/protocol.hpp,
// by placeholder: packaging/npm/build.mjs fills the page scripts of the npm package with them, as
// the application fills its own.
#include <iostream>

#include "bridge/message.hpp"
#include "bridge/protocol.hpp"

int main() {
    velmora::bridge::Json names = velmora::bridge::Json::object();
    for (const velmora::bridge::ScriptName& name : velmora::bridge::script_names())
        names[std::string(name.placeholder)] = velmora::bridge::script_value(name);
    std::cout << names.dump(2) << '\n';
    return 0;
}
