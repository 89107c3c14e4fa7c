# The libraries of the Windows cross build. Debian ships them for Linux only, so each comes in
# the form the cross compiler can use: nlohmann-json's headers alone, GoogleTest built from
# Debian's sources, and no uriparser (support/ parses URLs itself there).
find_package(Threads REQUIRED)

# Only nlohmann's own folder goes on the include path: all of /usr/include would bring glibc's
# headers in front of mingw's.
set(velmora_json_include ${PROJECT_BINARY_DIR}/windows-include)
file(MAKE_DIRECTORY ${velmora_json_include})
file(CREATE_LINK /usr/include/nlohmann ${velmora_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${velmora_json_include})

# Microsoft's WebView2 SDK, restored from its NuGet package by scripts/install-deps.sh.
set(VELMORA_WEBVIEW2_SDK "${PROJECT_SOURCE_DIR}/build/deps/nuget/microsoft.web.webview2/1.0.2903.40"
    CACHE PATH "The restored Microsoft.Web.WebView2 package")
if(NOT EXISTS ${VELMORA_WEBVIEW2_SDK}/build/native/include/WebView2.h)
    message(FATAL_ERROR "No WebView2 SDK at ${VELMORA_WEBVIEW2_SDK}: run scripts/install-deps.sh win")
endif()

# Build-time generators (the WebView2 glue) run on the build machine.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
