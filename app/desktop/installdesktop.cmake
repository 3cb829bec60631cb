# Runs at install time, when the final prefix is known: the desktop entries
# start the commands in <prefix>/bin by their full path, so an installation
# outside the PATH starts from the menu too.
set(MARLUNE_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
foreach(name IN LISTS MARLUNE_DESKTOP_NAMES)
    configure_file("${MARLUNE_DESKTOP_SOURCE}/${name}.desktop.in" "${MARLUNE_DESKTOP_BUILD}/${name}.desktop" @ONLY)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
        FILES "${MARLUNE_DESKTOP_BUILD}/${name}.desktop")
endforeach()
