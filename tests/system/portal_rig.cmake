# The Wayland rig's screenshot portal (pipewire, xdg-desktop-portal and its wlr backend on the
# rig's bus) and XWayland in the sway session: the rig's own test. It takes the Wayland rig's
# lock; skipped (status 77) where sway or the portal's packages are missing.
set(portal_rig_tests Pictures TheFile OthersFiles NoScreenshotInterface XWayland Ending)
quorvane_system_test(portal_rig_test.py LOCK wayland_desktop ${portal_rig_tests})
list(TRANSFORM portal_rig_tests PREPEND system.portal_rig_test.)
set_tests_properties(${portal_rig_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "system;wayland")
