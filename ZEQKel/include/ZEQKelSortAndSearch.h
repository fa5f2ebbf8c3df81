// Sorting and searching.
#ifndef ZEQKEL_SORTANDSEARCH_H
#define ZEQKEL_SORTANDSEARCH_H

#include "ZEQKelRoot.h"

#endif
