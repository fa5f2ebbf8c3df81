// The chained hash table engine.
#ifndef ZEQKEL_HASHTABLE_H
#define ZEQKEL_HASHTABLE_H

#include "ZEQKelRoot.h"

#endif
