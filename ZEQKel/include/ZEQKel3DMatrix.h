// The 3 x 3 matrix.
#ifndef ZEQKEL_3DMATRIX_H
#define ZEQKEL_3DMATRIX_H

#include "ZEQKelRoot.h"

#endif
