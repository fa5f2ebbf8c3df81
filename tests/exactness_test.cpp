// The engineering values give the same bits whatever the caller's compiler
// does: the digest program (tests/exactness/digest.cpp), built with
// contraction off, prints the same digest when built to fuse multiply-adds,
// to reassociate (-ffast-math) or to compute in x87 extended precision.
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

zeqkel_test::ChildResult RunDigest(const char* variant)
{
    return zeqkel_test::RunProgram({std::string(ZEQKEL_DIGEST_DIR) + "/zeqkel_digest_" + variant});
}

void ExpectThePlainDigest(const char* variant)
{
    const zeqkel_test::ChildResult plain = RunDigest("plain");
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    const zeqkel_test::ChildResult other = RunDigest(variant);
    ASSERT_EQ(other.exitCode, 0) << other.output;
    EXPECT_EQ(other.output, plain.output) << variant;
    // The digest covers the case that once came out as 5.55e-17.
    EXPECT_NE(plain.output.find("0.1 * 10 - 1 = 0x0p+0"), std::string::npos) << plain.output;
}

} // namespace

TEST(Exactness, FusingCallerGetsThePlainBits)
{
#if defined(ZEQKEL_DIGEST_FUSED) && (defined(__x86_64__) || defined(__i386__))
    if (!__builtin_cpu_supports("fma") || !__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "this CPU has no fused multiply-add";
    ExpectThePlainDigest("fused");
#else
    GTEST_SKIP() << "the compiler cannot build the fusing caller (-march=haswell)";
#endif
}

TEST(Exactness, FastMathCallerGetsThePlainBits)
{
    ExpectThePlainDigest("fastmath");
}

TEST(Exactness, X87CallerGetsThePlainBits)
{
#ifdef ZEQKEL_DIGEST_X87
    ExpectThePlainDigest("x87");
#else
    GTEST_SKIP() << "the compiler has no x87 arithmetic for doubles here";
#endif
}
