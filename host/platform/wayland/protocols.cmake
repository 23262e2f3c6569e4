# Client code for the Wayland protocols the host speaks beyond the core one, generated at build
# time by wayland-scanner from the descriptions Debian ships: xdg-output in wayland-protocols;
# screen copy and data control in the wlroots set, which Debian packages with a Rust crate's
# sources (only its XML files are read).
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
file(GLOB wlr_protocol_dirs LIST_DIRECTORIES true /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable)
list(SORT wlr_protocol_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET wlr_protocol_dirs 0 WLR_PROTOCOLS_DIR)
if(NOT WAYLAND_SCANNER OR NOT WAYLAND_PROTOCOLS_DIR OR NOT EXISTS "${WLR_PROTOCOLS_DIR}")
  message(FATAL_ERROR "Wayland protocol descriptions missing: install wayland-protocols, libwayland-dev and "
                      "librust-wayland-protocols-dev (make setup does)")
endif()

set(wayland_protocol_out ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${wayland_protocol_out})
set(wayland_protocol_sources)
foreach(xml IN ITEMS
    ${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml
    ${WLR_PROTOCOLS_DIR}/wlr-screencopy-unstable-v1.xml
    ${WLR_PROTOCOLS_DIR}/wlr-data-control-unstable-v1.xml
    ${WLR_PROTOCOLS_DIR}/wlr-virtual-pointer-unstable-v1.xml)
  get_filename_component(name ${xml} NAME_WE)
  add_custom_command(
    OUTPUT ${wayland_protocol_out}/${name}-client.h ${wayland_protocol_out}/${name}.c
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${wayland_protocol_out}/${name}-client.h
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${wayland_protocol_out}/${name}.c
    DEPENDS ${xml} VERBATIM)
  list(APPEND wayland_protocol_sources ${wayland_protocol_out}/${name}-client.h ${wayland_protocol_out}/${name}.c)
endforeach()

# C code in a C++ project: its own small library, so the host's C++ options stay its own.
add_library(quorvane_wayland_protocols STATIC ${wayland_protocol_sources})
set_target_properties(quorvane_wayland_protocols PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Generated code: its warnings are the generator's, not ours.
target_compile_options(quorvane_wayland_protocols PRIVATE -w)
target_include_directories(quorvane_wayland_protocols PUBLIC ${wayland_protocol_out})
target_link_libraries(quorvane_wayland_protocols PUBLIC PkgConfig::WAYLAND_CLIENT)
