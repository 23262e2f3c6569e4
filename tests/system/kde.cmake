# The program on headless KWin with KDE's screenshot portal (kde_rig.py): the screen listed and
# captured through the portal, equal to KWin's own picture of it; the capture key as KDE's
# shortcut through the GlobalShortcuts portal (kglobalaccel read back and invoked). Takes the Wayland rig's lock
# (one compositor at a time); skipped (status 77) where KWin or KDE's portal is missing.
set(kde_tests PortalCapture KWinItself CaptureShortcut)
quorvane_system_test(kde_test.py LOCK wayland_desktop ${kde_tests})
list(TRANSFORM kde_tests PREPEND system.kde_test.)
set_tests_properties(${kde_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "system;wayland")

# The user's flows there (kde_workflow_test.py): the region overlay driven by KWin's fake input,
# the clipboard through KWin's data control, and the tray of KDE's own watcher.
set(kde_workflow_tests RegionOverlay Clipboard Tray)
quorvane_system_test(kde_workflow_test.py LOCK wayland_desktop ${kde_workflow_tests})
list(TRANSFORM kde_workflow_tests PREPEND system.kde_workflow_test.)
set_tests_properties(${kde_workflow_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "system;wayland")
