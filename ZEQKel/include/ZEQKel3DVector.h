// The 3D vector, the fixed arrays and number formatting.
#ifndef ZEQKEL_3DVECTOR_H
#define ZEQKEL_3DVECTOR_H

#include "ZEQKelRoot.h"

// ---- 3D vector ------------------------------------------------------------

// ---- fixed arrays ---------------------------------------------------------

// ---- number formatting ----------------------------------------------------

#endif
