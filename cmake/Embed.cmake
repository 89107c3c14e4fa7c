# velmora_embed(<target> <symbol> <file>): compiles the bytes of <file> into <target> as
# `extern const std::string_view <symbol>;` (symbol written with its namespace, a::b::name).
# The source is generated when CMake configures, and a change to <file> reconfigures, so the
# embedding works from any directory whatever folder defines <target>.
function(velmora_embed target symbol file)
    get_filename_component(input "${file}" ABSOLUTE)
    string(REPLACE "::" "_" stem "${symbol}")
    set(output "${PROJECT_BINARY_DIR}/embedded/${stem}.cpp")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")

    file(READ "${input}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(REGEX MATCH "^(.*)::([^:]+)$" _ "${symbol}")
    file(CONFIGURE OUTPUT "${output}" CONTENT
"// Generated from ${file}; do not edit.
#include <string_view>
namespace ${CMAKE_MATCH_1} {
namespace { constexpr char k_bytes[${size} + 1] = {${bytes} '\\0'}; }
extern const std::string_view ${CMAKE_MATCH_2};
const std::string_view ${CMAKE_MATCH_2}{k_bytes, ${size}};
}
" @ONLY)
    target_sources(${target} PRIVATE "${output}")
endfunction()
