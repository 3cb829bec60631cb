# The tools' readers of outside bytes, each a plain function over bytes, so
# tests and fuzz targets call the very code the tools run.
# The tools use nothing of the program; what both share is in common/,
# which the boot-logo page uses too for the parameter file's bit rate.
add_library(tools_common STATIC
    common/wholefile.cpp common/wholefile.h
    common/leadingnumber.h)
marlune_floor(tools_common tools/common)
add_library(bmp2jpg_parsers STATIC
    bmp2jpg/bitmapheader.cpp bmp2jpg/bitmapheader.h
    bmp2jpg/bitmappixels.cpp bmp2jpg/bitmappixels.h)
marlune_floor(bmp2jpg_parsers tools/bmp2jpg)
target_link_libraries(bmp2jpg_parsers PUBLIC tools_common)
add_library(mpeg2enc_parsers STATIC
    mpeg2enc/parameterfile.cpp mpeg2enc/parameterfile.h
    mpeg2enc/pnmfile.cpp mpeg2enc/pnmfile.h)
marlune_floor(mpeg2enc_parsers tools/mpeg2enc)
target_link_libraries(mpeg2enc_parsers PUBLIC tools_common)
set_target_properties(tools_common bmp2jpg_parsers mpeg2enc_parsers PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
add_library(tool_parsers INTERFACE)
target_link_libraries(tool_parsers INTERFACE bmp2jpg_parsers mpeg2enc_parsers)

# bmp2jpg: Windows bitmap to baseline JPEG, "bmp2jpg -Q100 INPUT OUTPUT".
# Plain C++ on libjpeg; FreeImage is opened at run time for the rare
# bitmaps only, so only its header is needed here.
add_executable(bmp2jpg
    bmp2jpg/main.cpp
    bmp2jpg/jpegwriter.cpp bmp2jpg/jpegwriter.h
    bmp2jpg/freeimagebitmap.cpp bmp2jpg/freeimagebitmap.h)
target_link_libraries(bmp2jpg PRIVATE bmp2jpg_parsers JPEG::JPEG FreeImage::Headers ${CMAKE_DL_LIBS})
set_target_properties(bmp2jpg PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${MARLUNE_PROGRAM_DIR}"
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

# Our own intra picture coder, without libavcodec: mpeg2enc codes with it,
# and so does Marlune itself when it makes a boot logo.
add_library(mpeg1_intracoder STATIC
    mpeg2enc/lambdacoder.cpp mpeg2enc/lambdacoder.h
    mpeg2enc/mpeg1vlc.cpp mpeg2enc/mpeg1vlc.h
    mpeg2enc/codedpicture.cpp mpeg2enc/codedpicture.h
    mpeg2enc/yuvpicture.cpp mpeg2enc/yuvpicture.h)
find_package(Threads REQUIRED)
target_link_libraries(mpeg1_intracoder PUBLIC mpeg2enc_parsers Threads::Threads)
# libavcodec's coding with the quantiser search, the reference the coder
# is measured against, apart from the command line, so that tests can
# drive the search with encodings of their own.
add_library(mpeg2enc_encoder STATIC
    mpeg2enc/intraencoder.cpp mpeg2enc/intraencoder.h
    mpeg2enc/quantisersearch.cpp mpeg2enc/quantisersearch.h
    mpeg2enc/picturecoder.cpp mpeg2enc/picturecoder.h)
target_link_libraries(mpeg2enc_encoder PUBLIC mpeg1_intracoder PkgConfig::FFMPEG)
set_target_properties(mpeg1_intracoder mpeg2enc_encoder PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
# The boot-logo floor links the coder and the tools' common code into the
# window's module, a shared object: they are built position independent
# (the libraries that use Qt get that from Qt, these do not use it).
set_target_properties(tools_common mpeg2enc_parsers mpeg1_intracoder PROPERTIES POSITION_INDEPENDENT_CODE ON)

# mpeg2enc: parameter file and portable pixmaps to an intra-coded MPEG-1
# stream, "mpeg2enc [--libavcodec] PARFILE OUTPUT". Plain C++ without Qt: it
# starts for every logo the scripts make and must be quick.
add_executable(mpeg2enc mpeg2enc/main.cpp)
target_link_libraries(mpeg2enc PRIVATE mpeg2enc_encoder)
set_target_properties(mpeg2enc PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${MARLUNE_PROGRAM_DIR}"
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

# djpeg: the Independent JPEG Group's decoder as Debian ships it in
# libjpeg-turbo-progs, with exactly the command line the script uses.
find_program(MARLUNE_DJPEG djpeg)
if(NOT MARLUNE_DJPEG)
    message(FATAL_ERROR "djpeg is missing; the boot-logo encoder needs it. "
        "Install it with: apt-get install libjpeg-turbo-progs")
endif()
add_custom_command(OUTPUT "${MARLUNE_PROGRAM_DIR}/djpeg"
    COMMAND "${CMAKE_COMMAND}" -E copy "${MARLUNE_DJPEG}" "${MARLUNE_PROGRAM_DIR}/djpeg"
    DEPENDS "${MARLUNE_DJPEG}"
    COMMENT "Copying djpeg into the program folder")
add_custom_target(djpeg ALL DEPENDS "${MARLUNE_PROGRAM_DIR}/djpeg")
