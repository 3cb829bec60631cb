# The channel-list window with a box's worth of lists: opening and scrolling.
if(benchmark_FOUND AND TARGET marlune_test_support)
    add_executable(channelwindow_bench channelwindow/channelwindow_bench.cpp)
    target_include_directories(channelwindow_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests/channels")
    target_link_libraries(channelwindow_bench PRIVATE marlune_app marlune_test_support benchmark::benchmark)
endif()
