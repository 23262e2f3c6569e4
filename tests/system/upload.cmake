# Large arguments sent out of band: EncodePicture from the page, the loopback endpoint's refusals.
quorvane_system_test(test_upload.py EncodeFromPage OutsideRequests)
