// The variant value.
#ifndef ZEQKEL_VARIANT_H
#define ZEQKEL_VARIANT_H

#include "ZEQKelRoot.h"

#endif
