# Parameter file, encoder scripts and the pipeline through the real tools.
marlune_test(encoder_tests
    SOURCES parfile_test.cpp encoderpipeline_test.cpp bootlogoload_test.cpp
        "${MARLUNE_TESTS_DIR}/tools/mpeg1check.cpp" "${MARLUNE_TESTS_DIR}/tools/mpeg1check.h"
        "${MARLUNE_TESTS_DIR}/tools/testpictures.cpp" "${MARLUNE_TESTS_DIR}/tools/testpictures.h"
    LIBS PkgConfig::FFMPEG)
add_dependencies(encoder_tests bmp2jpg mpeg2enc djpeg)
