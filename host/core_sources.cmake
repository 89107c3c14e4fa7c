# The portable parts of the host: pure logic, built into the core and unit-tested there.
target_sources(velmora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/browser_arguments.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_folder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/first_url.cpp
)
