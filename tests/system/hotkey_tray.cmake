# The capture hotkey and the tray icon in the real program.
quorvane_system_test(hotkey_test.py HotkeyCapture HotkeyRegistration)
quorvane_system_test(tray_test.py TrayItem TrayMenu NoTray)
