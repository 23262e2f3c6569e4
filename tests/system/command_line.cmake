# The command line: answers, messages and exit statuses.
quorvane_system_test(command_line_test.py CommandLineStatuses)
