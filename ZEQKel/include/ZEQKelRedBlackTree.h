// The red-black tree engine and its typed trees and sets.
#ifndef ZEQKEL_REDBLACKTREE_H
#define ZEQKEL_REDBLACKTREE_H

#include "ZEQKelRoot.h"

#endif
