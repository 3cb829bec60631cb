# Picture quality of the boot-logo encoder at several bit rates; its speed
# is measured whole, process start to exit, by encoder/speed.sh.
# It checks every stream with the tests' decoders.
if(TARGET marlune_test_support)
    add_executable(encoder_quality
        encoder/encoderquality.cpp
        encoder/benchpictures.cpp encoder/benchpictures.h)
    target_include_directories(encoder_quality PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}/encoder")
    target_link_libraries(encoder_quality PRIVATE marlune_test_support)
    target_compile_definitions(encoder_quality PRIVATE MARLUNE_PROGRAM_DIR="${MARLUNE_PROGRAM_DIR}"
        MARLUNE_ENCODER_BEFORE="${CMAKE_CURRENT_SOURCE_DIR}/encoder/before.txt")
    add_dependencies(encoder_quality mpeg2enc)
endif()
