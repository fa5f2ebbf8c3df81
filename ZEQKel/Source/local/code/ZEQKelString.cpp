#include "ZEQKelString.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <climits>
#include <cstdlib>
#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelString.cpp");

// ---- string and constant string -------------------------------------------
// (section: string)

// ---- end of string and constant string ------------------------------------


// ---- string cache ---------------------------------------------------------
// (section: string cache)

// ---- end of string cache --------------------------------------------------
