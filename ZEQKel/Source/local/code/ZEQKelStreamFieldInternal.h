// Writing a form of several insertions to a stream as one field.
#ifndef ZEQKEL_STREAM_FIELD_INTERNAL_H
#define ZEQKEL_STREAM_FIELD_INTERNAL_H

#include <ostream>
#include <streambuf>

namespace detail
{

// A stream buffer that keeps nothing and counts the characters given to it.
class CharacterCounter : public std::streambuf
{
public:
    std::streamsize Count() const { return mCount; }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++mCount;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        mCount += n;
        return n;
    }

private:
    std::streamsize mCount = 0;
};

// n fill characters.
inline void Pad(std::ostream& os, std::streamsize n)
{
    os.width(n);
    os << "";
}

// Calls write(os) so that the stream's width pads the whole form, as it pads
// a single number: the form is measured first with the stream's flags,
// precision and locale, then padded with the fill character before it, or
// after it when the stream adjusts left. Nothing is allocated. The width is
// used up, as by any formatted insertion.
template <typename Write> std::ostream& WriteAsOneField(std::ostream& os, Write write)
{
    const std::streamsize width = os.width(0);
    std::streamsize padding = 0;
    if (width > 0)
    {
        CharacterCounter counter;
        std::ostream measure(&counter);
        measure.flags(os.flags());
        measure.precision(os.precision());
        measure.imbue(os.getloc());
        write(measure);
        padding = width - counter.Count();
    }
    const bool left = (os.flags() & std::ios_base::adjustfield) == std::ios_base::left;
    if (padding > 0 && !left)
        Pad(os, padding);
    write(os);
    if (padding > 0 && left)
        Pad(os, padding);
    return os;
}

} // namespace detail

#endif
