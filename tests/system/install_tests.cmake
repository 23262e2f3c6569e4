# The installed program (install_system_test.py). InstalledForAUser and SandboxRefused create a
# user and install a package: they need root and report themselves skipped (status 77) without it.
quorvane_system_test(install_system_test.py InstallTree PageStorage PageProcess InstalledForAUser SandboxRefused)
set_tests_properties(system.install_system_test.InstalledForAUser system.install_system_test.SandboxRefused
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 480)
