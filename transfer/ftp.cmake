target_sources(marlune_core PRIVATE
    cftp.cpp cftp.h
    curllibrary.cpp curllibrary.h
    objecterror.cpp objecterror.h)
# Only libcurl's headers: the library itself is opened at the first transfer
# (curllibrary.cpp), so the window starts without it and its dependencies.
target_include_directories(marlune_core PUBLIC ${CURL_INCLUDE_DIRS})
target_link_libraries(marlune_core PUBLIC ${CMAKE_DL_LIBS})
