# What the page is kept to: refused navigations, its own document only, no local files or
# other hosts, parked results for the page alone, short error texts for huge inputs.
quorvane_system_test(test_page_guard.py RefusedNavigation LockedDown ParkedResults LongInput)
