#include "ZEQKel3DVector.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKel3DVector.cpp");
