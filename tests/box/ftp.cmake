marlune_test(ftp_tests SOURCES clientandserver.h ftpclient_contract_test.cpp curlftpclient_test.cpp safeupload_test.cpp
                               reasons_test.cpp)
marlune_test(transfer_tests SOURCES transferframe_test.cpp)
marlune_test(boxbackup_tests SOURCES boxbackup_test.cpp)
