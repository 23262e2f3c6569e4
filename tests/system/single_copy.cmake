# One running copy per session and the ways in to it.
quorvane_system_test(single_copy_test.py OneCopy Capture Open)
