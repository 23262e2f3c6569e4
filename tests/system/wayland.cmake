# The Wayland rig (wayland_rig.py): headless sway as an ordinary user, with two helper programs
# of its own from tests/support/, and its own test. Its tests take the lock wayland_desktop, not
# the X11 desktops' one: a sway and an Xvfb do not compete for anything but the processor.

# The virtual pointer: clicks and drags on a compositor without input devices.
add_executable(quorvane_virtual_pointer ${CMAKE_CURRENT_SOURCE_DIR}/../support/virtual_pointer.c)
target_link_libraries(quorvane_virtual_pointer PRIVATE quorvane_wayland_protocols)
# On KWin, which offers no wlroots virtual pointer, the same helper speaks KWin's fake input;
# its description comes with plasma-wayland-protocols. Without it the helper works on wlroots
# compositors only (and the KDE tests that drive the pointer skip).
find_file(KDE_FAKE_INPUT_XML fake-input.xml PATHS /usr/share/plasma-wayland-protocols NO_DEFAULT_PATH)
if(KDE_FAKE_INPUT_XML)
  pkg_get_variable(FAKE_INPUT_SCANNER wayland-scanner wayland_scanner)
  set(fake_input_out ${CMAKE_CURRENT_BINARY_DIR}/fake-input)
  file(MAKE_DIRECTORY ${fake_input_out})
  add_custom_command(
    OUTPUT ${fake_input_out}/fake-input-client.h ${fake_input_out}/fake-input.c
    COMMAND ${FAKE_INPUT_SCANNER} client-header ${KDE_FAKE_INPUT_XML} ${fake_input_out}/fake-input-client.h
    COMMAND ${FAKE_INPUT_SCANNER} private-code ${KDE_FAKE_INPUT_XML} ${fake_input_out}/fake-input.c
    DEPENDS ${KDE_FAKE_INPUT_XML} VERBATIM)
  target_sources(quorvane_virtual_pointer PRIVATE ${fake_input_out}/fake-input-client.h ${fake_input_out}/fake-input.c)
  target_include_directories(quorvane_virtual_pointer PRIVATE ${fake_input_out})
  target_compile_definitions(quorvane_virtual_pointer PRIVATE HAVE_KDE_FAKE_INPUT=1)
endif()

# The known native window: a picture a screen grab must show, and the input it receives.
add_executable(quorvane_pattern_window ${CMAKE_CURRENT_SOURCE_DIR}/../support/pattern_window.cpp)
target_link_libraries(quorvane_pattern_window PRIVATE Qt6::Gui)

set(wayland_rig_tests Outputs Pictures Comparison Input Clipboard Program)
quorvane_system_test(wayland_rig_test.py LOCK wayland_desktop ${wayland_rig_tests})
list(TRANSFORM wayland_rig_tests PREPEND system.wayland_rig_test.)
# Status 77: sway is missing here, and the file's classes report themselves skipped.
set_tests_properties(${wayland_rig_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "system;wayland")
