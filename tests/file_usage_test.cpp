// Files as an application uses them: a deck read line by line whatever the
// length of its lines, and positions printed into a report.
#include "ZEQKel.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

bool StartsWith(const ZEQKelString& line, const char* prefix)
{
    return std::strncmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

TEST(FileUsage, ReadADeckWithLinesOfAnyLength)
{
    const zeqkel_test::TempDir dir;
    const std::string path = dir.File("bracket.inp");
    {
        std::ofstream deck(path, std::ios::binary);
        deck << "** " << std::string(5000, '-') << "\r\n"; // longer than any buffer
        deck << "*NODE\n";
        for (int i = 1; i <= 3; ++i)
            deck << i << ", " << i * 0.5 << ", 0, 0\n";
        deck << "*ELEMENT, TYPE=C3D4, ELSET=" << std::string(300, 'E') << "\t\n";
        deck << "1, 1, 2, 3, 3";
    }

    ZEQKelFile file(ZEQKelString(path.c_str()), "rb");
    ASSERT_TRUE(file.good());
    ZEQKelString line;
    std::vector<std::string> nodes, elements;
    std::vector<std::string>* section = nullptr;
    ZEQKelFilePos elementHeader;
    while (file.GetLine(line, 1))
    {
        if (StartsWith(line, "**"))
            continue;
        if (StartsWith(line, "*NODE"))
            section = &nodes;
        else if (StartsWith(line, "*ELEMENT"))
        {
            section = &elements;
            elementHeader = file.GetWritePos();
        }
        else if (section != nullptr)
            section->push_back(line.c_str());
    }
    // The loop ended at the end of the file, not at an error.
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.GetErrno(), 0);
    EXPECT_EQ(nodes, (std::vector<std::string>{"1, 0.5, 0, 0", "2, 1, 0, 0", "3, 1.5, 0, 0"}));
    EXPECT_EQ(elements, (std::vector<std::string>{"1, 1, 2, 3, 3"}));

    // Back to the element header: it comes back whole, without its tab.
    ASSERT_TRUE(file.SetPos(elementHeader));
    ASSERT_TRUE(file.GetLine(line, 0));
    EXPECT_EQ(std::string(line.c_str()), "*ELEMENT, TYPE=C3D4, ELSET=" + std::string(300, 'E'));
}

TEST(FileUsage, PrintPositionsInAReport)
{
    std::ostringstream report;
    report << "start [" << ZEQKelFilePos() << "] block [" << ZEQKelFilePos(64, 0) << "] back ["
           << ZEQKelFilePos(0xFFFFFFC0u, -1) << "] far [" << ZEQKelFilePos(16, 1) << "]";
    EXPECT_EQ(report.str(), "start [] block [10] back [!10] far [40000@]");
    // The longest texts, eleven digits and the sign.
    std::ostringstream longest;
    longest << ZEQKelFilePos(0xFFFFFFFFu, INT_MAX) << ' ' << ZEQKelFilePos(1, INT_MIN);
    EXPECT_EQ(longest.str(), "7oooooooooo !7oooooooooo");

    // Width, fill and adjustment apply as to any text, and only once.
    std::ostringstream table;
    table << std::setfill('.') << std::setw(6) << ZEQKelFilePos(4096, 0) << '|' << std::left
          << std::setw(4) << ZEQKelFilePos(1, 0) << '|' << ZEQKelFilePos(2, 0) << '|';
    EXPECT_EQ(table.str(), "...100|1...|2|");

    // What is printed is the text that reads back as the position.
    std::mt19937_64 random(42);
    for (int i = 0; i < 1000; ++i)
    {
        const unsigned long long bits = random() >> (random() % 64);
        const ZEQKelFilePos pos(static_cast<unsigned int>(bits), static_cast<int>(bits >> 32));
        std::ostringstream printed;
        printed << pos;
        ASSERT_EQ(printed.str(), pos.Get().c_str());
        ZEQKelFilePos back;
        back.Set(printed.str().c_str());
        ASSERT_TRUE(back == pos);
    }
}
