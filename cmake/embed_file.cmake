# Writes a C++ source that defines one std::string_view over the bytes of a file.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=ns::name -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${SYMBOL}")
set(namespace "${CMAKE_MATCH_1}")
set(name "${CMAKE_MATCH_2}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; do not edit.\n"
    "#include <string_view>\n"
    "namespace ${namespace} {\n"
    "namespace { constexpr char k_bytes[${size} + 1] = {${bytes} '\\0'}; }\n"
    "extern const std::string_view ${name};\n"
    "const std::string_view ${name}{k_bytes, ${size}};\n"
    "}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
