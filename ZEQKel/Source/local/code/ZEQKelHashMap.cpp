// Hashed sets and maps on the hash table engine.
//
// The containers are templates in the header; this file holds what is not:
// the empty polymorphic base of the hashed containers and this file's
// source-file object, which the base makes public as its cThisFile.
#include "ZEQKelHashMap.h"

#include "ZEQKelTrace.h"

// This file's source-file object is public: ZEQKelHashMultiSetBase::cThisFile.
const ZEQKelSourceFile
    ZEQKelHashMultiSetBase::cThisFile("ZEQKel/Source/local/code/ZEQKelHashMap.cpp");

ZEQKelHashMultiSetBase::~ZEQKelHashMultiSetBase() {}
