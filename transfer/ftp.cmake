target_sources(marlune_core PRIVATE
    cftp.cpp cftp.h
    objecterror.cpp objecterror.h)
target_link_libraries(marlune_core PUBLIC CURL::libcurl)
