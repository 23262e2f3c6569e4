# The program on Weston 10 (weston_rig.py), a Wayland desktop with neither wlroots' screen copy
# nor its data control: captures refused with the reason, copies through the compositor's own
# clipboard. The tests share the Wayland rig's lock (the seat tests' Xvfb competes with nothing
# but the processor).
set(wayland_refusals_tests Capture CopyWithoutSeat CopyInUse CopyNotInUse NoTray)
quorvane_system_test(wayland_refusals_test.py LOCK wayland_desktop ${wayland_refusals_tests})
list(TRANSFORM wayland_refusals_tests PREPEND system.wayland_refusals_test.)
# Status 77: Weston (or a tool the rig drives) is missing here, and the class reports itself skipped.
set_tests_properties(${wayland_refusals_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS "system;wayland")
