# Packages of the installed tree: `cpack -G DEB` and `cpack -G TGZ` in the
# build directory (after the build) give a Debian package that installs below
# /usr and a relocatable .tar.gz. Both hold one package with everything.
set(CPACK_PACKAGE_NAME zeqkel)
set(CPACK_PACKAGE_VENDOR "ZEQKel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZEQKel maintainers <zeqkel@localhost>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
# The .tar.gz holds the tree below its own top folder, without /usr.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageOptions.cmake)

# Debian: the package name follows the SONAME's major version. The library
# needs the C and C++ runtimes only.
set(CPACK_DEBIAN_PACKAGE_NAME "libzeqkel${PROJECT_VERSION_MAJOR}-dev")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")

include(CPack)
