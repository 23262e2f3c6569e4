# A thousand overlapping bound calls of every kind while the window hides and shows.
quorvane_system_test(stress_test.py Stress)
set_tests_properties(system.stress_test.Stress PROPERTIES TIMEOUT 480)
