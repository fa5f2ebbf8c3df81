/// \file ZEQKelExport.h
/// Build support for every public header: the export and constant-initialisation
/// markers. The shared library is built with hidden visibility; only what carries
/// ZEQKEL_EXPORT is part of its interface. For the static library the marker is
/// empty.
#ifndef ZEQKEL_EXPORT_H
#define ZEQKEL_EXPORT_H

/// \def ZEQKEL_EXPORT
/// Marks a class or function as part of the library's interface: default
/// visibility in the shared library, nothing in the static one. The build
/// generates the definition for the library type this copy of the headers was
/// installed with; headers used straight from the source tree have none and
/// describe the shared library.
#if __has_include("ZEQKelExportGenerated.h")
#include "ZEQKelExportGenerated.h"
#else
#define ZEQKEL_EXPORT __attribute__((visibility("default")))
#endif

/// Marks a static object that must be initialised by the loader, before any code
/// runs (the meta classes). Clang checks it; elsewhere a constexpr constructor
/// with constant arguments gives the same guarantee.
#if defined(__clang__)
#define ZEQKEL_CONSTINIT [[clang::require_constant_initialization]]
#else
#define ZEQKEL_CONSTINIT
#endif

#endif
