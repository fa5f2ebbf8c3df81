// The version the headers promise is the version of the library they are used with.
#include "ZEQKelVersion.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, LibraryReportsTheVersionOfItsHeaders)
{
    EXPECT_EQ(ZEQKelVersionMajor(), ZEQKEL_VERSION_MAJOR);
    EXPECT_EQ(ZEQKelVersionMinor(), ZEQKEL_VERSION_MINOR);
    EXPECT_EQ(ZEQKelVersionPatch(), ZEQKEL_VERSION_PATCH);
    const std::string text = std::to_string(ZEQKEL_VERSION_MAJOR) + "." +
                             std::to_string(ZEQKEL_VERSION_MINOR) + "." +
                             std::to_string(ZEQKEL_VERSION_PATCH);
    EXPECT_EQ(text, ZEQKEL_VERSION);
    EXPECT_EQ(text, ZEQKelVersion());
}
