# Start-up of Marlune beside a bare Qt window, whole processes under X
# (startup/startup_vs_bare.sh): the yardstick program and the probe that
# times a program to its mapped window.
find_package(X11)
if(TARGET X11::X11)
    add_executable(bare_window startup/bare_window.cpp)
    target_link_libraries(bare_window PRIVATE Qt6::Widgets)
    add_executable(mapprobe startup/mapprobe.cpp)
    target_link_libraries(mapprobe PRIVATE X11::X11)
    set_target_properties(bare_window mapprobe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
else()
    message(STATUS "No Xlib headers: the start-up comparison with a bare window is not built")
endif()

# Start-up of the main window up to the shown, painted window.
if(benchmark_FOUND)
    add_executable(startup_bench startup/startup_bench.cpp)
    target_link_libraries(startup_bench PRIVATE marlune_app Qt6::Test benchmark::benchmark)
endif()
