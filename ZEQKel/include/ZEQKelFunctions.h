/// \file ZEQKelFunctions.h
/// The tracked allocation pair and the library's load-time constant.
#ifndef ZEQKEL_FUNCTIONS_H
#define ZEQKEL_FUNCTIONS_H

#include "ZEQKelExport.h"

class ZEQKelSourceFile;

/// A block of `size` bytes, all zero, from the C heap; null when none is left.
/// `line` and `file` name the requester (0 and null when it does not say);
/// nothing records them. Never throws. As thread-safe as the C heap: threads
/// may allocate and free unrelated blocks at the same time.
ZEQKEL_EXPORT void* ZEQKelMalloc_F(unsigned int size, int line, const ZEQKelSourceFile* file);

/// Gives *p back to the C heap and clears the caller's pointer; does nothing
/// when p or *p is null, so a second free of the same variable is harmless.
/// The block must come from ZEQKelMalloc_F.
ZEQKEL_EXPORT void ZEQKelFree_F(void** p, int line, const ZEQKelSourceFile* file);

/// A hook for a memory report; does nothing.
ZEQKEL_EXPORT void ZEQKelPrintMemory(unsigned int);

/// The library's load-time constant, 22 (C linkage).
extern "C" ZEQKEL_EXPORT int _init_lib_const();

#endif
