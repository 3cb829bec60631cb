# Tessel's work without the window: export of a picture to a palette pair
# and drawing a pair with and without the log, and a whole load in the
# window with its per-row repaints.
if(benchmark_FOUND)
    add_executable(tessel_bench tessel/tessel_bench.cpp)
    target_link_libraries(tessel_bench PRIVATE marlune_tessel benchmark::benchmark)
endif()
