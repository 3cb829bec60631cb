# The connection settings dialog, its address control and the ping.

# What the dialog's fields hold before any configuration file is read.
set(MARLUNE_DEFAULT_IP "192.168.0.23" CACHE STRING "Box address the connection settings start with")
set(MARLUNE_DEFAULT_USERID "root" CACHE STRING "FTP user id the connection settings start with")
set(MARLUNE_DEFAULT_PW "qwmz7" CACHE STRING "FTP password the connection settings start with (may be empty)")
set(MARLUNE_DEFAULT_PATH "/var/tuxbox/boot/" CACHE STRING "Box folder of logo-lcd and logo-fb")
set(MARLUNE_DEFAULT_PATHSETTINGS1 "/var/tuxbox/config/zapit/" CACHE STRING "Box folder of the Neutrino channel lists")
set(MARLUNE_DEFAULT_PATHSETTINGS2 "/var/tuxbox/config/enigma/" CACHE STRING "Box folder of the Enigma channel lists")
set(MARLUNE_DEFAULT_PATHSETTINGS3 "/var/tuxbox/config/lcars/" CACHE STRING "Box folder of the Lcars channel lists")

target_sources(marlune_core PRIVATE
    connectionsettings.cpp connectionsettings.h
    pinger.h
    icmppinger.cpp icmppinger.h)

target_sources(marlune_widgets PRIVATE
    form2.cpp form2.h
    ipaddresscontrol.cpp ipaddresscontrol.h)

# Only the file that hands out the defaults sees them.
set_property(SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/connectionsettings.cpp"
    TARGET_DIRECTORY marlune_core
    APPEND PROPERTY COMPILE_DEFINITIONS
        "MARLUNE_DEFAULT_IP=\"${MARLUNE_DEFAULT_IP}\""
        "MARLUNE_DEFAULT_USERID=\"${MARLUNE_DEFAULT_USERID}\""
        "MARLUNE_DEFAULT_PW=\"${MARLUNE_DEFAULT_PW}\""
        "MARLUNE_DEFAULT_PATH=\"${MARLUNE_DEFAULT_PATH}\""
        "MARLUNE_DEFAULT_PATHSETTINGS1=\"${MARLUNE_DEFAULT_PATHSETTINGS1}\""
        "MARLUNE_DEFAULT_PATHSETTINGS2=\"${MARLUNE_DEFAULT_PATHSETTINGS2}\""
        "MARLUNE_DEFAULT_PATHSETTINGS3=\"${MARLUNE_DEFAULT_PATHSETTINGS3}\"")
