#include "ZEQKelFile.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelFile.cpp");
