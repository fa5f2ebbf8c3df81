// The string's text functions over any bytes: RemoveBlanks in every mode,
// in the static form on a plain buffer and through a string, the searches on
// plain arrays against the C library, case changes and hashing. The input is
// a mode byte, a set text and the subject text (see FuzzInput::Text).
#include "FuzzSupport.h"

#include "ZEQKelString.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace
{

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string NonWhite(const char* text)
{
    std::string kept;
    for (; *text; ++text)
        if (!IsWhite(*text))
            kept.push_back(*text);
    return kept;
}

void CheckRemoveBlanks(const std::string& subject, int mode)
{
    std::vector<char> buffer(subject.c_str(), subject.c_str() + subject.size() + 1);
    ZEQKelString::RemoveBlanks(buffer.data(), mode);
    const char* result = buffer.data();
    const std::size_t before = std::strlen(subject.c_str());
    FUZZ_CHECK(std::strlen(result) <= before);
    // Only white space goes; every other character stays, in order.
    FUZZ_CHECK(NonWhite(result) == NonWhite(subject.c_str()));
    if ((mode & 7) == 0)
        FUZZ_CHECK(std::strcmp(result, subject.c_str()) == 0);
    if ((mode & 4) && !(mode & 8) && *result)
        FUZZ_CHECK(!IsWhite(result[std::strlen(result) - 1]));
    if ((mode & 1) && !(mode & 8) && *result)
        FUZZ_CHECK(!IsWhite(result[0]));

    // Through a string: the same characters, and the stored length follows.
    ZEQKelString text(subject.c_str());
    ZEQKelString shared(text);
    text.RemoveBlanks(mode);
    FUZZ_CHECK(std::strcmp(text.c_str(), result) == 0);
    FUZZ_CHECK(text.length() == std::strlen(text.c_str()));
    FUZZ_CHECK(std::strcmp(shared.c_str(), subject.c_str()) == 0); // the sharer is untouched
}

void CheckSearches(const std::string& subject, const std::string& set)
{
    const char* s = subject.c_str();
    const char* chars = set.c_str();
    const std::size_t length = std::strlen(s);

    const std::size_t prefix = std::strspn(s, chars);
    FUZZ_CHECK(ZEQKelString::find_first_not_of(s, chars) ==
               (prefix == length ? ZEQKelString::npos : static_cast<unsigned int>(prefix)));

    std::vector<char> copy(s, s + length + 1);
    char* found = ZEQKelString::find_first_of(copy.data(), chars);
    FUZZ_CHECK(found == std::strpbrk(copy.data(), chars));
    char* at = ZEQKelString::find(copy.data(), chars);
    FUZZ_CHECK(at == std::strstr(copy.data(), chars));

    // Scans from the end: the result is an index below the length or npos.
    const unsigned int last = ZEQKelString::find_last_of(s, chars);
    FUZZ_CHECK(last == ZEQKelString::npos || last < length);
    if (last != ZEQKelString::npos)
        FUZZ_CHECK(std::strchr(chars, s[last]) != nullptr);
    const unsigned int lastNot = ZEQKelString::find_last_not_of(s, chars);
    FUZZ_CHECK(lastNot == ZEQKelString::npos || lastNot < length);

    // The member searches agree with std::string's on texts without NULs.
    const ZEQKelString text(s);
    const std::string plain(s);
    const std::string plainSet(chars);
    auto index = [](std::size_t i) { return i == std::string::npos ? ZEQKelString::npos : static_cast<unsigned int>(i); };
    FUZZ_CHECK(text.find(chars) == index(plain.find(plainSet)));
    FUZZ_CHECK(text.find_first_of(chars) == index(plain.find_first_of(plainSet)));
    FUZZ_CHECK(text.find_first_not_of(chars) == index(plain.find_first_not_of(plainSet)));
    if (!plainSet.empty())
    {
        FUZZ_CHECK(text.find(plainSet[0]) == index(plain.find(plainSet[0])));
        FUZZ_CHECK(text.rfind(plainSet[0]) == index(plain.rfind(plainSet[0])));
    }
    // From a start position and over a part: positions inside the text.
    const unsigned int start = static_cast<unsigned int>(plainSet.size() % (plain.size() + 1));
    FUZZ_CHECK(text.find(chars, start) == index(plain.find(plainSet, start)));
    const unsigned int count = static_cast<unsigned int>(plain.size() - start);
    const int part = text.compare(start, count, chars);
    const int expectedPart = std::strncmp(s + start, chars, count);
    FUZZ_CHECK((part < 0) == (expectedPart < 0) && (part > 0) == (expectedPart > 0));

    // Case-insensitive comparison: the sign of strcasecmp's in the C locale.
    auto sign = [](int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
    const int compared = ZEQKelString::icompare(s, chars, 0x80000000u);
    FUZZ_CHECK(sign(compared) == sign(strcasecmp(s, chars)));
    FUZZ_CHECK(ZEQKelString::icompare(s, s, 0x80000000u) == 0);
    const int plainCompared = text.compare(chars);
    const int expected = std::strcmp(s, chars);
    FUZZ_CHECK(plainCompared == sign(expected));

    ZEQKelString upper(s);
    upper.UpCase();
    std::vector<char> upperCopy(s, s + length + 1);
    ZEQKelString::UpCase(upperCopy.data());
    FUZZ_CHECK(std::strcmp(upper.c_str(), upperCopy.data()) == 0);
    FUZZ_CHECK(upper.icompare(text) == 0);
    FUZZ_CHECK(ZEQKelString::HashValue(s) == text.HashValue());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zeqkel_fuzz::FuzzInput input(data, size);
    const int mode = input.Byte() & 15;
    const std::string set = input.Text(8);
    const std::string subject = input.Rest();
    CheckRemoveBlanks(subject, mode);
    CheckSearches(subject, set);
    return 0;
}
