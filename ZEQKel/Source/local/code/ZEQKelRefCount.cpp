/*
 * Registers the countable class under the root; its pointer check does nothing.
 */
#include "ZEQKelRefCount.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelRefCount.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelCountable, ZEQKelRoot)

void ZEQKelCountable::CheckPtr(const void*) {}
