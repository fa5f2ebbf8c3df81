#include "ZEQKelMassMatrix.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelMassMatrix.cpp");
