# Parameter file, encoder scripts and the pipeline through the real tools.
# libmpeg2: the second, independent decoder that checks every stream.
if(NOT TARGET PkgConfig::MPEG2CHECK)
    pkg_check_modules(MPEG2CHECK REQUIRED IMPORTED_TARGET GLOBAL libmpeg2)
endif()
marlune_test(encoder_tests
    SOURCES parfile_test.cpp encoderpipeline_test.cpp bootlogoload_test.cpp
        "${MARLUNE_TESTS_DIR}/tools/mpeg1check.cpp" "${MARLUNE_TESTS_DIR}/tools/mpeg1check.h"
        "${MARLUNE_TESTS_DIR}/tools/testpictures.cpp" "${MARLUNE_TESTS_DIR}/tools/testpictures.h"
    LIBS PkgConfig::FFMPEG PkgConfig::MPEG2CHECK)
add_dependencies(encoder_tests bmp2jpg mpeg2enc djpeg)
