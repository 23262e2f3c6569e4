# `quorvane --screenshot FILE [--display N]`: the server's pixels to a file or standard output,
# the refusals, and a running copy left undisturbed.
quorvane_system_test(screenshot_system_test.py OneDisplay TwoDisplays Refusals BesideARunningCopy)
