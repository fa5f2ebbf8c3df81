// The countable base. Its counting is inline in the header (one int, not
// synchronised); only the run-time class description and the pointer check
// hook live here.

#include "ZEQKelRefCount.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelRefCount.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelCountable, ZEQKelRoot)

void ZEQKelCountable::CheckPtr(const void*) {}
