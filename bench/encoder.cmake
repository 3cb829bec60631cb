# Picture quality of the boot-logo encoder at several bit rates; its speed
# is measured whole, process start to exit, by encoder/speed.sh.
# libmpeg2: the second, independent decoder that checks every stream.
if(NOT TARGET PkgConfig::MPEG2CHECK)
    pkg_check_modules(MPEG2CHECK REQUIRED IMPORTED_TARGET GLOBAL libmpeg2)
endif()
add_executable(encoder_quality
    encoder/encoderquality.cpp
    encoder/benchpictures.cpp encoder/benchpictures.h
    "${CMAKE_SOURCE_DIR}/tests/tools/mpeg1check.cpp" "${CMAKE_SOURCE_DIR}/tests/tools/mpeg1check.h")
target_include_directories(encoder_quality PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}/encoder")
target_link_libraries(encoder_quality PRIVATE marlune_core PkgConfig::FFMPEG PkgConfig::MPEG2CHECK)
target_compile_definitions(encoder_quality PRIVATE MARLUNE_PROGRAM_DIR="${MARLUNE_PROGRAM_DIR}"
    MARLUNE_ENCODER_BEFORE="${CMAKE_CURRENT_SOURCE_DIR}/encoder/before.txt")
add_dependencies(encoder_quality mpeg2enc)
