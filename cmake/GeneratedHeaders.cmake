# The public headers made at configure time, in ZEQKEL_GENERATED_INCLUDE_DIR:
#   ZEQKelVersion.h          the version macros and the run-time query
#   ZEQKelExportGenerated.h  the export marker for this build's library type
# ZEQKEL_GENERATED_HEADERS lists them for installation and the checks.
include(GenerateExportHeader)

configure_file(${PROJECT_SOURCE_DIR}/cmake/ZEQKelVersion.h.in
  ${ZEQKEL_GENERATED_INCLUDE_DIR}/ZEQKelVersion.h @ONLY)

# A static library exports nothing: its copy of the marker is defined empty
# for every consumer, whatever flags the consumer compiles with.
if(ZEQKEL_LIBRARY_TYPE STREQUAL "STATIC")
  set(zeqkel_export_content "#define ZEQKEL_STATIC_DEFINE\n")
else()
  set(zeqkel_export_content "")
endif()
set(zeqkel_export_template ${PROJECT_BINARY_DIR}/generated/ZEQKelExportTemplate.h)
generate_export_header(ZEQKel
  BASE_NAME ZEQKEL
  EXPORT_MACRO_NAME ZEQKEL_EXPORT
  STATIC_DEFINE ZEQKEL_STATIC_DEFINE
  INCLUDE_GUARD_NAME ZEQKEL_EXPORT_GENERATED_H
  EXPORT_FILE_NAME ${zeqkel_export_template})
file(READ ${zeqkel_export_template} zeqkel_export_text)
string(REPLACE "#define ZEQKEL_EXPORT_GENERATED_H\n"
  "#define ZEQKEL_EXPORT_GENERATED_H\n${zeqkel_export_content}" zeqkel_export_text "${zeqkel_export_text}")
# Written only when it changes, so that a new configure rebuilds nothing.
file(CONFIGURE OUTPUT ${ZEQKEL_GENERATED_INCLUDE_DIR}/ZEQKelExportGenerated.h
  CONTENT "${zeqkel_export_text}" @ONLY)

set(ZEQKEL_GENERATED_HEADERS
  ${ZEQKEL_GENERATED_INCLUDE_DIR}/ZEQKelVersion.h
  ${ZEQKEL_GENERATED_INCLUDE_DIR}/ZEQKelExportGenerated.h)
