// Compiled by the suite three times: as it is it must compile (texts, in
// every pointer form a caller writes them, are texts); with
// ZEQKEL_REFUSE=1 (a variant made from another pointer) and ZEQKEL_REFUSE=2
// (another pointer assigned) it must not.
#include "ZEQKelVariant.h"

int main()
{
    const char* constant = "constant";
    char writable[] = "writable";
    ZEQKelVariant fromConstant(constant);
    ZEQKelVariant fromWritable(&writable[0]);
    ZEQKelVariant fromArray(writable);
    ZEQKelVariant fromLiteral("literal");
    fromConstant = &writable[0];
    fromWritable = "literal";
    ZEQKelVariant fromNull(nullptr);
    fromNull = nullptr;
#if ZEQKEL_REFUSE == 1
    int number = 0;
    ZEQKelVariant refused(&number);
#elif ZEQKEL_REFUSE == 2
    double real = 0.0;
    fromConstant = &real;
#endif
    return fromConstant.GetType() == fromWritable.GetType() &&
                   fromArray.GetType() == fromNull.GetType()
               ? 0
               : 1;
}
