# velmora_embed(<target> <symbol> <file>): compiles the bytes of <file> into <target> as
# `extern const std::string_view <symbol>;` (symbol written with its namespace, a::b::name).
function(velmora_embed target symbol file)
    get_filename_component(input "${file}" ABSOLUTE)
    string(REPLACE "::" "_" stem "${symbol}")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${stem}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
                -P "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
        DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
        COMMENT "Embedding ${file}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
