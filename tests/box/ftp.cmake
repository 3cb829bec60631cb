marlune_test(ftp_tests SOURCES clientandserver.h ftpclient_contract_test.cpp curlftpclient_test.cpp safeupload_test.cpp
                               reasons_test.cpp)
marlune_test(transfer_tests SOURCES transferframe_test.cpp)
marlune_test(backupstore_tests SOURCES backupstore_test.cpp)
