# The fuzz targets' starting inputs, built with the ordinary tests.
marlune_test(fuzzcorpus_tests SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/fuzzcorpus_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/fuzzcorpus.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/fuzzcorpus.h")
target_include_directories(fuzzcorpus_tests PRIVATE "${CMAKE_CURRENT_LIST_DIR}")
