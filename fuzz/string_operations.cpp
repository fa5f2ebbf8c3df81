// A random sequence of operations on copy-on-write strings, checked after
// every step against std::string. Strings share their blocks freely (copies,
// assignments, the cache), so every step also checks that no other string
// changed. Before an operation that takes memory the input may arm a failure
// of one of its allocation requests; the string must then give the
// documented result (constructors and assignment of a text: the empty
// string; appending, erasing and case changes: unchanged; data(): null).
#include "FuzzSupport.h"

#include "ZEQKelString.h"

#include <cstring>
#include <string>

namespace
{

using zeqkel_fuzz::FuzzInput;
using zeqkel_fuzz::InjectedFailure;

const int cSlots = 4;

class Driver
{
public:
    explicit Driver(FuzzInput& input) : mInput(input) {}

    void Run()
    {
        for (int step = 0; step < 150 && !mInput.Empty(); ++step)
        {
            const unsigned int operation = mInput.Below(16);
            const unsigned int slot = mInput.Below(cSlots);
            Step(operation, mStrings[slot], mModels[slot]);
            for (int i = 0; i < cSlots; ++i)
                Check(mStrings[i], mModels[i]);
        }
    }

private:
    long FailureChoice()
    {
        const unsigned int choice = mInput.Below(8);
        return choice < 5 ? 0 : static_cast<long>(choice - 4);
    }
    // A text without NULs (the model holds C strings).
    std::string AnyText()
    {
        std::string text = mInput.Text(24);
        for (char& c : text)
            if (c == '\0')
                c = ' ';
        return text;
    }

    static void Check(const ZEQKelString& s, const std::string& model)
    {
        FUZZ_CHECK(s.length() == model.size());
        FUZZ_CHECK(std::memcmp(s.c_str(), model.c_str(), model.size() + 1) == 0);
        FUZZ_CHECK((s.empty() != 0) == model.empty());
        FUZZ_CHECK(s == model.c_str());
    }

    void Step(unsigned int operation, ZEQKelString& s, std::string& model)
    {
        switch (operation)
        {
        case 0:
        {
            const std::string text = AnyText();
            InjectedFailure failure(FailureChoice());
            ZEQKelString made(text.c_str());
            failure.Disarm();
            s = made;
            model = failure.Fired() ? std::string() : text;
            break;
        }
        case 1:
        {
            // At most n characters of the text, NUL up to n: the length is n.
            const std::string text = AnyText();
            const unsigned int n = mInput.Below(32);
            InjectedFailure failure(FailureChoice());
            ZEQKelString made(text.c_str(), n);
            failure.Disarm();
            if (failure.Fired())
            {
                Check(made, std::string());
                break;
            }
            FUZZ_CHECK(made.length() == n);
            FUZZ_CHECK(std::strncmp(made.c_str(), text.c_str(), n) == 0);
            // Keep only what the model can hold: the text before a NUL.
            s = ZEQKelString(made.c_str());
            model = std::string(made.c_str());
            break;
        }
        case 2:
        {
            const char c = static_cast<char>(mInput.Below(255) + 1);
            const unsigned int n = mInput.Below(40);
            InjectedFailure failure(FailureChoice());
            ZEQKelString made(c, n);
            failure.Disarm();
            s = made;
            model = failure.Fired() ? std::string() : std::string(n, c);
            break;
        }
        case 3:
        {
            const std::string text = AnyText();
            InjectedFailure failure(FailureChoice());
            s = text.c_str();
            failure.Disarm();
            model = failure.Fired() ? std::string() : text;
            break;
        }
        case 4:
        {
            const std::string text = AnyText();
            InjectedFailure failure(FailureChoice());
            s += text.c_str();
            failure.Disarm();
            if (!failure.Fired())
                model += text;
            break;
        }
        case 5:
        {
            // Appending a string, possibly itself or a sharer of its block.
            const unsigned int other = mInput.Below(cSlots);
            const std::string added = mModels[other];
            InjectedFailure failure(FailureChoice());
            s += mStrings[other];
            failure.Disarm();
            if (!failure.Fired())
                model += added;
            break;
        }
        case 6:
        {
            const unsigned int other = mInput.Below(cSlots);
            const std::string expected = model + mModels[other];
            InjectedFailure failure(FailureChoice());
            const ZEQKelString sum = s + mStrings[other];
            failure.Disarm();
            Check(sum, failure.Fired() ? std::string() : expected);
            break;
        }
        case 7:
        {
            const unsigned int pos = mInput.Below(static_cast<unsigned int>(model.size()) + 1);
            InjectedFailure failure(FailureChoice());
            s.erase(pos);
            failure.Disarm();
            // erase(0) may always share the empty string, and a lone block is
            // shortened in place when no smaller block can be had for it.
            if (!failure.Fired() || pos == 0 || s.length() == pos)
                model.erase(pos);
            break;
        }
        case 8:
        {
            const bool up = mInput.Byte() & 1;
            InjectedFailure failure(FailureChoice());
            if (up)
                s.UpCase();
            else
                s.LowerCase();
            failure.Disarm();
            if (!failure.Fired())
                for (char& c : model)
                    if (c >= (up ? 'a' : 'A') && c <= (up ? 'z' : 'Z'))
                        c = static_cast<char>(c + (up ? 'A' - 'a' : 'a' - 'A'));
            break;
        }
        case 9:
        {
            const int mode = mInput.Below(16);
            std::string expected = model;
            ZEQKelString::RemoveBlanks(&expected[0], mode);
            expected.resize(std::strlen(expected.c_str()));
            InjectedFailure failure(FailureChoice());
            s.RemoveBlanks(mode);
            failure.Disarm();
            // A lone block changes in place when no smaller block can be had.
            if (!failure.Fired() || s == expected.c_str())
                model = expected;
            break;
        }
        case 10:
        {
            InjectedFailure failure(FailureChoice());
            char* chars = s.data();
            failure.Disarm();
            if (failure.Fired())
            {
                FUZZ_CHECK(chars == nullptr);
                break;
            }
            FUZZ_CHECK(chars != nullptr);
            if (!model.empty())
            {
                const unsigned int i = mInput.Below(static_cast<unsigned int>(model.size()));
                const char c = static_cast<char>(mInput.Below(255) + 1);
                chars[i] = c;
                model[i] = c;
            }
            break;
        }
        case 11:
            if (!model.empty())
            {
                const unsigned int i = mInput.Below(static_cast<unsigned int>(model.size()));
                const char c = static_cast<char>(mInput.Below(255) + 1);
                InjectedFailure failure(FailureChoice());
                s[i] = c; // a failed copy writes to a scratch character
                failure.Disarm();
                if (!failure.Fired())
                    model[i] = c;
            }
            break;
        case 12:
        {
            const unsigned int other = mInput.Below(cSlots);
            s = mStrings[other];
            model = mModels[other];
            break;
        }
        case 13:
        {
            const unsigned int other = mInput.Below(cSlots);
            s.swap(mStrings[other]);
            model.swap(mModels[other]);
            break;
        }
        case 14:
        {
            // The cache hands out a shared string equal to the text.
            const std::string text = AnyText();
            InjectedFailure failure(FailureChoice());
            const ZEQKelString& cached = ZEQKelString::CreateInCache(text.c_str());
            failure.Disarm();
            if (!failure.Fired())
                Check(cached, text);
            s = cached;
            model = s.c_str();
            break;
        }
        default:
        {
            const unsigned int other = mInput.Below(cSlots);
            const int compared = s.compare(mStrings[other]);
            const int expected = std::strcmp(model.c_str(), mModels[other].c_str());
            FUZZ_CHECK(compared == (expected < 0 ? -1 : expected > 0 ? 1 : 0));
            FUZZ_CHECK((s == mStrings[other]) == (model == mModels[other]));
            FUZZ_CHECK((s < mStrings[other]) == (model < mModels[other]));
            FUZZ_CHECK(s.view() == model);
            FUZZ_CHECK(s.find(mStrings[other]) ==
                       (model.find(mModels[other]) == std::string::npos
                            ? ZEQKelString::npos
                            : static_cast<unsigned int>(model.find(mModels[other]))));
            ZEQKelString::CheckCache();
            break;
        }
        }
    }

    FuzzInput& mInput;
    ZEQKelString mStrings[cSlots];
    std::string mModels[cSlots];
};

} // namespace

// What the library keeps until exit once made: the shared empty string, and
// the cache's entry for the empty text that a failed CreateInCache links in
// (with the spare entry made after it). Make them before the leak count starts.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    {
        InjectedFailure failure(1);
        ZEQKelString::CreateInCache("warm");
    }
    ZEQKelString::CreateInCache("warm");
    ZEQKelString::CheckCache();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const long long liveBefore = detail::gAllocationSeam.live;
    {
        FuzzInput input(data, size);
        Driver(input).Run();
    }
    // The cache keeps entries until asked to drop the unused ones.
    ZEQKelString::CheckCache();
    FUZZ_CHECK(detail::gAllocationSeam.live == liveBefore);
    return 0;
}
