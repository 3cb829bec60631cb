# cmake --install (any prefix) and cpack -G DEB: the whole program folder
# under lib/marlune, the commands in bin, desktop entries, icons.
set(MARLUNE_INSTALL_PROGRAM_DIR lib/marlune)
set(MARLUNE_DESKTOP_SOURCE "${CMAKE_SOURCE_DIR}/app/desktop")
set(MARLUNE_DESKTOP_BUILD "${CMAKE_BINARY_DIR}/desktop")

set(marlune_programs Marlune)
foreach(tool bmp2jpg mpeg2enc Tessel)
    if(TARGET ${tool})
        list(APPEND marlune_programs ${tool})
    endif()
endforeach()
install(TARGETS ${marlune_programs} RUNTIME DESTINATION ${MARLUNE_INSTALL_PROGRAM_DIR})
# Marlune opens its window from this module beside it.
install(TARGETS marlune_window LIBRARY DESTINATION ${MARLUNE_INSTALL_PROGRAM_DIR})
install(PROGRAMS "${MARLUNE_PROGRAM_DIR}/djpeg" DESTINATION ${MARLUNE_INSTALL_PROGRAM_DIR})
install(FILES
    ${MARLUNE_READMES}
    "${MARLUNE_DESKTOP_SOURCE}/marlune.installed"
    DESTINATION ${MARLUNE_INSTALL_PROGRAM_DIR})
install(FILES "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/docs/password-store.md"
    "${MARLUNE_DESKTOP_SOURCE}/copyright"
    DESTINATION share/doc/marlune)

# The commands: tiny scripts that start the real programs in lib/marlune,
# so that the programs find their folder and everything in it.
set(marlune_commands marlune)
if(TARGET Tessel)
    list(APPEND marlune_commands tessel)
endif()
foreach(command IN LISTS marlune_commands)
    if(command STREQUAL "marlune")
        set(PROGRAM Marlune)
    else()
        set(PROGRAM Tessel)
    endif()
    configure_file("${MARLUNE_DESKTOP_SOURCE}/wrapper.sh.in" "${MARLUNE_DESKTOP_BUILD}/bin/${command}" @ONLY)
    install(PROGRAMS "${MARLUNE_DESKTOP_BUILD}/bin/${command}" DESTINATION bin)

    install(FILES "${MARLUNE_DESKTOP_SOURCE}/${command}.svg" DESTINATION share/icons/hicolor/scalable/apps)
    foreach(size 16 22 24 32 48 64 128 256)
        install(FILES "${MARLUNE_ICON_DIR}/hicolor/${size}x${size}/apps/${command}.png"
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
    endforeach()
endforeach()
install(CODE "
    set(MARLUNE_DESKTOP_SOURCE \"${MARLUNE_DESKTOP_SOURCE}\")
    set(MARLUNE_DESKTOP_BUILD \"${MARLUNE_DESKTOP_BUILD}\")
    set(MARLUNE_DESKTOP_NAMES \"${marlune_commands}\")
    include(\"${MARLUNE_DESKTOP_SOURCE}/installdesktop.cmake\")
")

# cpack -G DEB
set(CPACK_PACKAGE_NAME marlune)
set(CPACK_PACKAGE_VENDOR "Marlune")
set(CPACK_PACKAGE_CONTACT "Marlune maintainers <maintainers@marlune.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LCD and boot logo editor for DBOX2 receivers, with the Tessel palette-logo viewer")
set(CPACK_PACKAGE_DESCRIPTION "Marlune shows and edits the 120x64 LCD logo of a DBOX2 receiver, builds its
MPEG-1 boot logo from any picture and moves logos and channel lists to and
from the box by FTP. Tessel views and writes Neutrino palette logos.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6dbus6 (>= 6.4), qt6-qpa-plugins, libqt6keychain1, libsecret-1-0, libcurl4, libavcodec59, libavformat59, libavutil57, libswscale6, libfreeimage3, libjpeg62-turbo, libstdc++6, libc6, iputils-ping")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-liberation2")
include(CPack)
