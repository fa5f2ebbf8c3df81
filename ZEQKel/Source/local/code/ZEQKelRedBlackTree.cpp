#include "ZEQKelRedBlackTree.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelRedBlackTree.cpp");
