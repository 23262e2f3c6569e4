# The page's confirmation box in the real program.
quorvane_system_test(test_confirm.py ConfirmBox)
