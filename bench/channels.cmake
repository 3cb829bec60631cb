# Opening and saving Neutrino's channel lists of a well-filled box: 5,000
# services on 250 transponders and 100 bouquets of 50 channels.
if(benchmark_FOUND)
    add_executable(channels_bench channels/channels_bench.cpp)
    target_link_libraries(channels_bench PRIVATE marlune_channels benchmark::benchmark)
endif()
