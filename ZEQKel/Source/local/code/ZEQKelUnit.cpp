#include "ZEQKelUnit.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelUnit.cpp");
