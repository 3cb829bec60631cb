# The LCD editor: a move event to the repainted logo, enlarged.
if(benchmark_FOUND AND TARGET marlune_test_support)
    add_executable(lcdeditor_bench lcd/lcdeditor_bench.cpp)
    target_link_libraries(lcdeditor_bench PRIVATE marlune_app marlune_test_support benchmark::benchmark)
endif()
