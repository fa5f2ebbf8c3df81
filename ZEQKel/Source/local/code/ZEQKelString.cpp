#include "ZEQKelString.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelString.cpp");
