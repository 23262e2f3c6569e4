# Screen capture, hiding before the shot and region mode in the real program.
quorvane_system_test(capture_system_test.py OneDisplay TwoDisplays)
