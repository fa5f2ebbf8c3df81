#include "ZEQKelSortAndSearch.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelSortAndSearch.cpp");
