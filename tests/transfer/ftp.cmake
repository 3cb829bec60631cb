marlune_test(ftp_tests SOURCES cftp_test.cpp ftpserver.cpp ftpserver.h)
marlune_test(transfer_tests SOURCES transferframe_test.cpp)
