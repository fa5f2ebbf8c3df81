// The reference-counted copy-on-write string, constant strings and the string cache.
#ifndef ZEQKEL_STRING_H
#define ZEQKEL_STRING_H

#include "ZEQKelRoot.h"

#endif
