# Start-up of the main window up to the shown, painted window.
if(benchmark_FOUND)
    add_executable(startup_bench startup/startup_bench.cpp)
    target_link_libraries(startup_bench PRIVATE marlune_widgets Qt6::Test benchmark::benchmark)
endif()
