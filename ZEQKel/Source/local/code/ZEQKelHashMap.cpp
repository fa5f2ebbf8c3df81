#include "ZEQKelHashMap.h"

#include "ZEQKelTrace.h"

// This file's source-file object is public: ZEQKelHashMultiSetBase::cThisFile.
