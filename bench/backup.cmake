# What the backup before an upload adds to it, and a whole-box backup,
# against an FTP server on loopback (the tests' server, so only when the
# tests are built).
if(benchmark_FOUND AND TARGET marlune_test_support)
    add_executable(backup_bench backup/backup_bench.cpp)
    target_link_libraries(backup_bench PRIVATE marlune_app marlune_test_support benchmark::benchmark)
endif()
