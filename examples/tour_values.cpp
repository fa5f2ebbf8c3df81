#include "tour.h"

#include "ZEQKel.h"

#include <cmath>
#include <cstdio>
#include <iostream>

void ShowValues()
{
    // A quarter turn about z takes x to y.
    const double quarter = std::acos(-1.0) / 2;
    const ZEQKel3DMatrix turn(quarter, 2);
    ZEQKel3DVector x(1.0, 0.0, 0.0);
    std::printf("turn * x      = %s\n", (turn * x).dump().c_str());
    std::printf("x ^ (0,1,0)   = %s\n", (x ^ ZEQKel3DVector(0.0, 1.0, 0.0)).dump().c_str());
    ZEQKel3DVector d(3.0, 0.0, 4.0);
    const double norm = d.Norm();
    std::printf("|(3,0,4)|     = %g, normalized %s\n", norm, d.Normalize().dump().c_str());

    // Free arithmetic and stream output: each component in its shortest
    // round-trip form.
    const ZEQKel3DVector p(0.1, 0.2, 0.3), q(1.0, 1.0, 1.0);
    std::cout << "p + q / 4     = " << p + q / 4.0 << "\n";
    std::cout << "p (x) p       = " << ZEQKel3DMatrix::OuterProduct(p, p) << std::endl;

    // Solve a x = b for a small stiffness-like system.
    const ZEQKel3DMatrix a(ZEQKel3DVector(2, 1, 0), ZEQKel3DVector(1, 3, 1),
                           ZEQKel3DVector(0, 1, 4));
    ZEQKel3DVector solution;
    if (solve(a, ZEQKel3DVector(1, 2, 3), solution))
        std::printf("solve         = %s (det %g)\n", solution.dump().c_str(), a.Determinant());
    const ZEQKel3DMatrix flat(ZEQKel3DVector(1, 2, 3), ZEQKel3DVector(2, 4, 6),
                              ZEQKel3DVector(0, 1, 1));
    std::printf("singular      : solve returns %d\n", solve(flat, ZEQKel3DVector(), solution));

    // A unit with exponents given in argument order; slots differ.
    const ZEQKelUnit newton("N", 7, 1, 0, 1, -2, 0, 0, 0, 0, 1.0, 0.0, 1.0);
    std::printf("unit %s case %ld: slot 0..3 exponents %d %d %d %d\n", newton.GetName().c_str(),
                newton.GetCaseNr(), newton.GetExponent(0).nominator,
                newton.GetExponent(1).nominator, newton.GetExponent(2).nominator,
                newton.GetExponent(3).nominator);

    // A variant keeps its kind: a long accepts a short, refuses a double.
    ZEQKelVariant v;
    v = 7L;
    v = 2.5;
    std::printf("variant long  : after assigning 2.5 still %ld\n", static_cast<long>(v));
    v = short(-3);
    std::printf("variant long  : after assigning short -3 it is %ld, as double %g\n",
                static_cast<long>(v), static_cast<double>(v));
    const ZEQKelVariant when(ZEQKelDate{0});
    const ZEQKelString whenText = when;
    std::printf("date 0        : %s", whenText.c_str());

    // Masses and a symmetric inertia tensor per node.
    const int userNumbers[] = {1001, 1002};
    ZEQKelMassMatrix masses(2, userNumbers);
    masses.SetMassValue(1, 0, 12.5);
    masses.SetInertiaValue(1, 0, 2, 0.75);
    masses.AddMassValue(1, 0, 0.5); // accumulate: 13
    masses.AddInertia(1, ZEQKel3DMatrix::ScaledIdentity(2.0));
    std::printf("node %d      : mass %g, inertia (2,0) %g, outside %g\n", masses.GetUserNumber(1),
                masses.GetMassValue(1, 0), masses.GetInertiaValue(1, 2, 0),
                masses.GetMassValue(2, 0));
    std::cout << "node tensor   = " << masses.GetInertia(1) << std::endl;
}
