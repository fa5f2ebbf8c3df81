/// \file ZEQKel.h
/// Everything the library offers, in one include.
#ifndef ZEQKEL_H
#define ZEQKEL_H

#include "ZEQKelRoot.h"
#include "ZEQKelMetaClass.h"
#include "ZEQKelRefCount.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelTrace.h"
#include "ZEQKelFunctions.h"
#include "ZEQKelString.h"
#include "ZEQKelUnicodeString.h"
#include "ZEQKelVector.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelHashTable.h"
#include "ZEQKelHashMap.h"
#include "ZEQKelSortAndSearch.h"
#include "ZEQKelFile.h"
#include "ZEQKel3DVector.h"
#include "ZEQKel3DMatrix.h"
#include "ZEQKelUnit.h"
#include "ZEQKelVariant.h"
#include "ZEQKelMassMatrix.h"
#include "ZEQKelVersion.h"

#endif
