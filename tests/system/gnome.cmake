# The GNOME rig (gnome_rig.py): headless GNOME Shell with the desktop's screenshot portal, the
# program as a native Wayland client capturing through it (and meeting GNOME's permission
# question) and adding its capture shortcut to GNOME's keyboard settings. It shares the lock wayland_desktop with the sway rig's tests.
# Skipped (status 77) where gnome-shell or the GNOME portal is missing.
set(gnome_tests PortalCapture Refused Question Unanswered KeyboardShortcut)
quorvane_system_test(gnome_test.py LOCK wayland_desktop ${gnome_tests})
list(TRANSFORM gnome_tests PREPEND system.gnome_test.)
set_tests_properties(${gnome_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "system;wayland")

# The user's flows there (gnome_workflow_test.py): the region overlay driven by the rig's
# pointer and keyboard, the clipboard as another program reads it, the copies the shell refuses,
# and hiding to a tray GNOME does not have.
set(gnome_workflow_tests RegionOverlay Clipboard Refusals NoTray)
quorvane_system_test(gnome_workflow_test.py LOCK wayland_desktop ${gnome_workflow_tests})
list(TRANSFORM gnome_workflow_tests PREPEND system.gnome_workflow_test.)
set_tests_properties(${gnome_workflow_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "system;wayland")
