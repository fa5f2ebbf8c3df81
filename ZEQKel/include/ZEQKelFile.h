// Files, file positions and binary format conversion.
#ifndef ZEQKEL_FILE_H
#define ZEQKEL_FILE_H

#include "ZEQKelRoot.h"

#endif
