// Internals of the 3D vector and matrix: the arithmetic in the library's fixed
// order of evaluation, inline for the library's own code. The library is
// built without link-time optimisation, so an exported function defined in
// one source file is a call from every other; these are inline in each file
// that includes them (the vector's and the matrix's). They are compiled only
// into the library, which is built without floating-point contraction: a
// public header must never reach them, or a caller's flags would decide
// their last bits. (The fenced operations of the public headers are another
// matter: see the exact inline arithmetic in ZEQKel3DVector.h.)
#ifndef ZEQKEL_VALUES_INTERNAL_H
#define ZEQKEL_VALUES_INTERNAL_H

#include "ZEQKel3DVector.h"

#include <cmath>
#include <iosfwd>

// The values are specified to the last bit in IEEE double precision, and
// callers on x86 with SSE arithmetic add the mass matrix's sums inline: the
// library must round as they do, not in x87 extended precision.
#if (defined(__x86_64__) || defined(__i386__)) &&                                                 \
    !(defined(__SSE2_MATH__) && defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ == 0)
#error "build the library with SSE2 double arithmetic on x86 (-msse2 -mfpmath=sse)"
#endif

namespace detail
{

// z*z' + y*y' first, then x*x' added.
inline double DotProduct(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    return a.Z() * b.Z() + a.Y() * b.Y() + a.X() * b.X();
}

inline double Norm(const ZEQKel3DVector& v)
{
    return std::sqrt(DotProduct(v, v));
}

inline ZEQKel3DVector Difference(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    return ZEQKel3DVector(a.X() - b.X(), a.Y() - b.Y(), a.Z() - b.Z());
}

// Each component times d (component first, as the compound operator has it).
inline ZEQKel3DVector Scaled(const ZEQKel3DVector& v, double d)
{
    return ZEQKel3DVector(v.X() * d, v.Y() * d, v.Z() * d);
}

// Writes value in its shortest round-trip form (std::to_chars) to out.
void WriteShortest(std::ostream& out, double value);

} // namespace detail

#endif
