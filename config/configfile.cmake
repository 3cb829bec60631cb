# The configuration file and where the FTP password is kept.
# GLOBAL: the library target it links lives in the top-level folder.
find_package(Qt6 REQUIRED COMPONENTS DBus GLOBAL)
find_package(Qt6Keychain REQUIRED GLOBAL)

target_sources(marlune_core PRIVATE
    configfile.cpp configfile.h
    configplaces.h
    passwordscramble.cpp passwordscramble.h
    passwordstore.h
    infilepasswordstore.h
    keychainpasswordstore.cpp keychainpasswordstore.h)
target_link_libraries(marlune_core PRIVATE Qt6Keychain::Qt6Keychain)
