# The boot-logo preview: libmpeg2 decodes the first picture in the core, the
# player widget shows it.
target_sources(marlune_core PRIVATE
    mpegpicture.cpp mpegpicture.h)
target_link_libraries(marlune_core PRIVATE PkgConfig::MPEG2)

target_sources(marlune_widgets PRIVATE
    mediaplayer.cpp mediaplayer.h)
