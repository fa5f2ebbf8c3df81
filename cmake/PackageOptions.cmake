# Read by cpack for each generator: the .tar.gz is relocatable, so it holds the
# tree as installed below the prefix, not below /usr.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
endif()
