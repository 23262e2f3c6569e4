# The program as a native Wayland client on headless sway (wayland_rig.py): captures against the
# compositor's own pictures, hiding before the shot, region mode, the desktop-bound capture key
# and the clipboard. Skipped (status 77) where sway is missing.
set(wayland_capture_tests Pictures NeverInTheShot RegionMode CaptureKey CaptureKeyWay Dragging)
quorvane_system_test(wayland_capture_test.py LOCK wayland_desktop ${wayland_capture_tests})
list(TRANSFORM wayland_capture_tests PREPEND system.wayland_capture_test.)
set_tests_properties(${wayland_capture_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "system;wayland")
