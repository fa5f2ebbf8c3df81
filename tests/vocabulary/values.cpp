// A consumer of the values' standard-vocabulary forms: the variant's checked
// reads, and number texts with named settings. Returns 0 when every form
// gives what a user expects.
#include "ZEQKel.h"

#include <cstring>

namespace
{

bool CheckedReads()
{
    const ZEQKelVariant cell(2.5);
    double value = 0.0;
    long refused = 7;
    const bool read = cell.Get(value) && value == 2.5;
    const bool kept = !cell.Get(refused) && refused == 7;

    const ZEQKelVariant zero(0L);
    double widened = 1.0;
    const bool storedZero = zero.Get(widened) && widened == 0.0;

    ZEQKelString text;
    const bool textRead = ZEQKelVariant(ZEQKelString("abc")).Get(text) && text == "abc";
    return read && kept && storedZero && textRead;
}

bool NumberTexts()
{
    char buffer[32];
    ZEQKelNumberFormat format;
    format.precision = 3;
    format.width = 12;
    format.fill = '_';
    format.upperCaseExponent = true;
    const int written = ZEQKelConvertDoubleToString(-123.456, buffer, sizeof buffer, format);
    const bool named = written == 12 && std::strcmp(buffer, "__-1.235E+02") == 0;
    const bool plain = ZEQKelConvertDoubleToString(0.5, buffer, sizeof buffer) == 12 &&
                       std::strcmp(buffer, "5.000000e-01") == 0;
    return named && plain;
}

} // namespace

int main()
{
    return CheckedReads() && NumberTexts() ? 0 : 1;
}
