// The unicode string.
#ifndef ZEQKEL_UNICODESTRING_H
#define ZEQKEL_UNICODESTRING_H

#include "ZEQKelRoot.h"

#endif
