// The pointer vector and its typed form.
#ifndef ZEQKEL_VECTOR_H
#define ZEQKEL_VECTOR_H

#include "ZEQKelRoot.h"

#endif
