// The physical unit.
#ifndef ZEQKEL_UNIT_H
#define ZEQKEL_UNIT_H

#include "ZEQKelRoot.h"

#endif
