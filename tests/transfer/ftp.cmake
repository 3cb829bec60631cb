marlune_test(ftp_tests SOURCES cftp_test.cpp ftpserver.cpp ftpserver.h)
