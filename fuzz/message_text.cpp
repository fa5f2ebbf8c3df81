// The default-text expansion of user messages over any text and parameters:
// "//" gives "/", "/P1" ... "/P9" the parameter's text, every other byte is
// copied, and the composed text is cut to the 2999 characters of the text
// area. A display of the fuzzer's own captures the text instead of printing.
#include "FuzzSupport.h"

#include "ZEQKelMetaClass.h"

#include <string>

namespace
{

class CapturingDisplay : public ZEQKelMsgDisplay
{
public:
    CapturingDisplay() : ZEQKelMsgDisplay("FUZZ") {}
    std::string mShown;

protected:
    unsigned long DisplayMessage(unsigned long, const char*, const char*, const char* text) override
    {
        mShown = text;
        return 16;
    }
};

std::string Expanded(const std::string& text, const std::string (&params)[9])
{
    std::string out;
    for (std::size_t i = 0; i < text.size();)
    {
        if (text.compare(i, 2, "//") == 0)
        {
            out += '/';
            i += 2;
        }
        else if (i + 2 < text.size() && text[i] == '/' && text[i + 1] == 'P' && text[i + 2] >= '1' &&
                 text[i + 2] <= '9')
        {
            out += params[text[i + 2] - '1'];
            i += 3;
        }
        else
            out += text[i++];
    }
    return out.substr(0, ZEQKelMsgDisplay::cTextAreaSize - 1);
}

// A text without NULs: they would end the C string early.
std::string WithoutNuls(std::string text)
{
    for (char& c : text)
        if (c == '\0')
            c = '0';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zeqkel_fuzz::FuzzInput input(data, size);
    std::string params[9];
    const unsigned int given = input.Below(10);
    for (unsigned int i = 0; i < given; ++i)
    {
        // Long parameters now and then, to overflow the text area; the
        // parameter itself keeps 299 characters.
        params[i] = WithoutNuls(input.Text(input.Byte() & 1 ? 400 : 16));
        if (params[i].size() > 299)
            params[i].resize(299);
    }
    const std::string defaultText = WithoutNuls(input.Rest());

    const ZEQKelWrappedParameter p[9] = {params[0].c_str(), params[1].c_str(), params[2].c_str(),
                                         params[3].c_str(), params[4].c_str(), params[5].c_str(),
                                         params[6].c_str(), params[7].c_str(), params[8].c_str()};
    for (int i = 0; i < 9; ++i)
        FUZZ_CHECK(params[i] == p[i].Text());

    CapturingDisplay display;
    const unsigned long answer =
        display.PrintMessage(ZEQKelMsgDisplay::cWarning, "ID", defaultText.c_str(), p[0], p[1], p[2], p[3],
                             p[4], p[5], p[6], p[7], p[8]);
    FUZZ_CHECK(answer == 16);
    FUZZ_CHECK(display.mShown == Expanded(defaultText, params));
    return 0;
}
