# Fails when a source file includes a header of a layer above its own.
# Run as: cmake -DROOT=<source dir> -P check_layers.cmake
#
# Each layer may include itself and the layers listed for it (everything below it). A backend
# (host/gtk, host/win32) is a layer of its own above host/: nothing in host/ or above includes it.
set(allowed_support "support")
set(allowed_manifest "manifest;support")
set(allowed_bridge "bridge;manifest;support")
set(allowed_host "host;bridge;manifest;support")
set(allowed_host_gtk "host/gtk;host;bridge;manifest;support")
set(allowed_host_win32 "host/win32;host;bridge;manifest;support")
set(allowed_shell "shell;host;bridge;manifest;support")
set(allowed_plugins "plugins;shell;host;bridge;manifest;support")
set(allowed_app "app;plugins;shell;host;bridge;manifest;support")

# The longest matching folder decides a file's layer.
function(layer_of path out)
    if(path MATCHES "^host/(gtk|win32)/")
        set(${out} host_${CMAKE_MATCH_1} PARENT_SCOPE)
    elseif(path MATCHES "^(support|manifest|bridge|host|shell|plugins|app)/")
        set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/support/*pp ${ROOT}/manifest/*pp ${ROOT}/bridge/*pp
     ${ROOT}/host/*pp ${ROOT}/shell/*pp ${ROOT}/plugins/*pp ${ROOT}/app/*pp)
set(violations "")
foreach(source IN LISTS sources)
    layer_of(${source} layer)
    if(layer STREQUAL "")
        continue()
    endif()
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
        if(NOT header MATCHES "/")
            continue()  # a header beside the file itself
        endif()
        layer_of(${header} header_layer)
        set(ok FALSE)
        foreach(folder IN LISTS allowed_${layer})
            string(REPLACE "/" "_" folder_layer "${folder}")
            if(header_layer STREQUAL folder_layer)
                set(ok TRUE)
            endif()
        endforeach()
        if(NOT ok)
            string(APPEND violations "  ${source} (${layer}) includes ${header}\n")
        endif()
    endforeach()
endforeach()
if(violations)
    message(FATAL_ERROR "includes that reach above their layer:\n${violations}")
endif()
