# The X11 capture paths on unusual desktops: scaled region mode, 16-bit servers, monitors
# past the root window.
quorvane_system_test(capture_x11_system_test.py ScaledRegionMode SixteenBitServer MonitorsPastTheRoot)
