#include "ZEQKel3DVector.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKel3DVector.cpp");

// ---- 3D vector ------------------------------------------------------------
// (section: vector)

// ---- end of 3D vector -----------------------------------------------------


// ---- fixed arrays ---------------------------------------------------------
// (section: fixed arrays)

// ---- end of fixed arrays --------------------------------------------------


// ---- number formatting ----------------------------------------------------
// (section: number formatting)

// ---- end of number formatting ---------------------------------------------
