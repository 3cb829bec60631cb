marlune_test(configfile_tests SOURCES configfile_test.cpp)

# Runs the credential store in a process of its own, on the session bus
# the test gives it.
find_package(Qt6 REQUIRED COMPONENTS DBus Network)
add_executable(keychain_probe keychain_probe.cpp)
target_link_libraries(keychain_probe PRIVATE marlune_app Qt6::DBus)
target_include_directories(keychain_probe PRIVATE "${MARLUNE_TESTS_DIR}")

marlune_test(keychain_tests SOURCES keychain_test.cpp LIBS Qt6::Network)
add_dependencies(keychain_tests keychain_probe)
target_compile_definitions(keychain_tests PRIVATE KEYCHAIN_PROBE="$<TARGET_FILE:keychain_probe>")
