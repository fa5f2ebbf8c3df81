// The per-node mass and inertia store.
#ifndef ZEQKEL_MASSMATRIX_H
#define ZEQKEL_MASSMATRIX_H

#include "ZEQKelRoot.h"

#endif
