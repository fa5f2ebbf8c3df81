// The reference-counted copy-on-write string, constant strings and the string cache.
#ifndef ZEQKEL_STRING_H
#define ZEQKEL_STRING_H

#include "ZEQKelRoot.h"

// ---- string and constant string -------------------------------------------
// (section: string)

// ---- end of string and constant string ------------------------------------


// ---- string cache ---------------------------------------------------------
// (section: string cache)

// ---- end of string cache --------------------------------------------------

#endif
