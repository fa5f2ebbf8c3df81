// Hashed sets and maps on the hash table engine.
#ifndef ZEQKEL_HASHMAP_H
#define ZEQKEL_HASHMAP_H

#include "ZEQKelRoot.h"

#endif
