# Parameter file, encoder scripts and the pipeline through the real tools.
marlune_test(encoder_tests
    SOURCES parfile_test.cpp encoderpipeline_test.cpp bootlogoload_test.cpp)
add_dependencies(encoder_tests bmp2jpg mpeg2enc djpeg)
