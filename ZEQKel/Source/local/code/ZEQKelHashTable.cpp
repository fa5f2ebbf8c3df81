#include "ZEQKelHashTable.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelHashTable.cpp");
