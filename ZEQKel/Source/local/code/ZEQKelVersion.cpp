// The version of the library as built: the macros are those of the headers
// the library was compiled with, so a program learns which library it loaded.
#include "ZEQKelVersion.h"

const char* ZEQKelVersion()
{
    return ZEQKEL_VERSION;
}

int ZEQKelVersionMajor()
{
    return ZEQKEL_VERSION_MAJOR;
}

int ZEQKelVersionMinor()
{
    return ZEQKEL_VERSION_MINOR;
}

int ZEQKelVersionPatch()
{
    return ZEQKEL_VERSION_PATCH;
}
