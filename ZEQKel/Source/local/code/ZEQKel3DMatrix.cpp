#include "ZEQKel3DMatrix.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKel3DMatrix.cpp");
