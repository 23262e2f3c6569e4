quorvane_system_test(output_system_test.py Copy Save)
