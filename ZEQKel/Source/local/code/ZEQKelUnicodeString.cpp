#include "ZEQKelUnicodeString.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelUnicodeString.cpp");
