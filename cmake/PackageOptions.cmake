# Read by cpack for each generator.
if(CPACK_GENERATOR STREQUAL "TGZ")
  # The .tar.gz is relocatable: it holds the tree as installed below the
  # prefix, not below /usr.
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
elseif(CPACK_GENERATOR STREQUAL "DEB")
  # Each package's description starts with its own synopsis; CPack puts the
  # project's summary before it unless that is the default one.
  set(CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
