# A helper that runs inside a network namespace of its own.
add_executable(ping_probe ping_probe.cpp)
target_link_libraries(ping_probe PRIVATE marlune_app)

marlune_test(pinger_tests SOURCES pinger_test.cpp)
add_dependencies(pinger_tests ping_probe)
target_compile_definitions(pinger_tests PRIVATE PING_PROBE="$<TARGET_FILE:ping_probe>")

