// Internals of the 3D vector and matrix: the sums of products in the
// library's fixed order of evaluation, inline for the library's own code.
// Exported functions of a shared library may be interposed, so the compiler
// does not inline them even within the library; these may be. They are
// compiled only into the library, which is built without floating-point
// contraction.
#ifndef ZEQKEL_VALUES_INTERNAL_H
#define ZEQKEL_VALUES_INTERNAL_H

#include "ZEQKel3DVector.h"

#include <cmath>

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

} // namespace detail

#endif
