// The 3D vector, the fixed arrays and number formatting.
#ifndef ZEQKEL_3DVECTOR_H
#define ZEQKEL_3DVECTOR_H

#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstddef>

// ---- 3D vector ------------------------------------------------------------
// (section: vector)

// ---- end of 3D vector -----------------------------------------------------


// ---- fixed arrays ---------------------------------------------------------
// (section: fixed arrays)

// ---- end of fixed arrays --------------------------------------------------


// ---- number formatting ----------------------------------------------------
// (section: number formatting)

// ---- end of number formatting ---------------------------------------------

#endif
