# The screenshot portal as the program's way to the screen, on headless sway with the portal's
# wlr backend (wayland_rig.py): the program as an X client inside the Wayland session. Skipped
# (status 77) where sway is missing.
set(wayland_portal_tests XClientInWayland)
quorvane_system_test(wayland_portal_test.py LOCK wayland_desktop ${wayland_portal_tests})
list(TRANSFORM wayland_portal_tests PREPEND system.wayland_portal_test.)
set_tests_properties(${wayland_portal_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "system;wayland")
