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
# Marlune opens its window and its picture commands from these modules beside it.
install(TARGETS marlune_window marlune_pictures LIBRARY DESTINATION ${MARLUNE_INSTALL_PROGRAM_DIR}/modules)
install(PROGRAMS "${MARLUNE_PROGRAM_DIR}/djpeg" DESTINATION ${MARLUNE_INSTALL_PROGRAM_DIR})
install(FILES
    ${MARLUNE_READMES}
    "${MARLUNE_DESKTOP_SOURCE}/marlune.installed"
    DESTINATION ${MARLUNE_INSTALL_PROGRAM_DIR})
install(FILES "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/docs/password-store.md"
    "${MARLUNE_DESKTOP_SOURCE}/copyright"
    DESTINATION share/doc/marlune)

# The manual pages, made by help2man from the programs' own --help and
# --version, so that they list exactly the options the programs take; the
# sections --help has no room for come from <command>.h2m.
find_program(MARLUNE_HELP2MAN help2man REQUIRED)
find_program(MARLUNE_GZIP gzip REQUIRED)
set(marlune_man_dir "${MARLUNE_DESKTOP_BUILD}/man")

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

    # The manual page and the shell completion. help2man names the page
    # after the command it runs: it runs the program under the installed
    # command's name.
    file(GENERATE OUTPUT "${marlune_man_dir}/${command}"
        CONTENT "#!/bin/bash\nexec -a ${command} \"$<TARGET_FILE:${PROGRAM}>\" \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(page "${marlune_man_dir}/${command}.1")
    add_custom_command(OUTPUT "${page}" "${page}.gz"
        COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
            "${MARLUNE_HELP2MAN}" --no-info --include "${MARLUNE_DESKTOP_SOURCE}/man/${command}.h2m"
            --output "${page}" "${marlune_man_dir}/${command}"
        COMMAND "${MARLUNE_GZIP}" -9nkf "${page}"
        DEPENDS ${PROGRAM} "${MARLUNE_DESKTOP_SOURCE}/man/${command}.h2m"
        COMMENT "Making the manual page ${command}(1)")
    add_custom_target(${command}_manpage ALL DEPENDS "${page}.gz")
    install(FILES "${page}.gz" DESTINATION share/man/man1)
    install(FILES "${MARLUNE_DESKTOP_SOURCE}/completion/${command}" DESTINATION share/bash-completion/completions)
endforeach()
install(CODE "
    set(MARLUNE_DESKTOP_SOURCE \"${MARLUNE_DESKTOP_SOURCE}\")
    set(MARLUNE_DESKTOP_BUILD \"${MARLUNE_DESKTOP_BUILD}\")
    set(MARLUNE_DESKTOP_NAMES \"${marlune_commands}\")
    include(\"${MARLUNE_DESKTOP_SOURCE}/installdesktop.cmake\")
")

# The release history, compressed as Debian's policy asks (no time stamp).
add_custom_command(OUTPUT "${MARLUNE_DESKTOP_BUILD}/changelog.gz"
    COMMAND "${MARLUNE_GZIP}" -9n -c "${MARLUNE_DESKTOP_SOURCE}/changelog" > "${MARLUNE_DESKTOP_BUILD}/changelog.gz"
    DEPENDS "${MARLUNE_DESKTOP_SOURCE}/changelog")
add_custom_target(marlune_changelog ALL DEPENDS "${MARLUNE_DESKTOP_BUILD}/changelog.gz")
install(FILES "${MARLUNE_DESKTOP_BUILD}/changelog.gz" DESTINATION share/doc/marlune)
# What software centres show.
install(FILES "${MARLUNE_DESKTOP_SOURCE}/org.example.marlune.metainfo.xml" DESTINATION share/metainfo)

# cpack -G DEB: the libraries the programs link are found by dpkg-shlibdeps
# from the built files. Named here is only what no program names: what is
# opened at run time (libcurl for FTP, FreeImage for GIF and some bitmaps,
# libsecret by QtKeychain, Qt's window-system and WebP plugins), the ping
# command, Qt's own translated texts and the fonts the fixed layout is
# measured for.
set(CPACK_PACKAGE_NAME marlune)
set(CPACK_PACKAGE_VENDOR "Marlune")
set(CPACK_PACKAGE_CONTACT "Marlune maintainers <maintainers@marlune.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LCD and boot logo editor for DBOX2 receivers")
set(CPACK_PACKAGE_DESCRIPTION "Marlune shows and edits the 120x64 LCD logo of a DBOX2 receiver, builds
its MPEG-1 boot logo from any picture and moves logos and channel lists to
and from the box by FTP. Tessel views and writes Neutrino palette logos.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, libfreeimage3, libsecret-1-0, qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n, fonts-liberation2, iputils-ping")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
