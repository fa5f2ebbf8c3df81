// File positions in standard code: the 64-bit value both ways, the ordering
// operators with the standard algorithms, and under C++20 the three-way
// comparison inside a record that defaults its own.
#include "ZEQKel.h"
#include "VocabularyCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>
#if __cplusplus >= 202002L
#include <compare>
#endif

#if __cplusplus >= 202002L
namespace
{
// Where a record of a results file starts, ordered by file, then position.
struct RecordStart
{
    ZEQKelString file;
    ZEQKelFilePos where;
    auto operator<=>(const RecordStart&) const = default;
};
} // namespace
#endif

int main()
{
    const std::int64_t beyond4GiB = 5000000000LL;
    const ZEQKelFilePos pos = ZEQKelFilePos::FromValue(beyond4GiB);
    VOCABULARY_CHECK(pos.Value() == beyond4GiB);
    unsigned int low = 0;
    int high = 0;
    pos.Get(low, high);
    VOCABULARY_CHECK(high == 1 && low == 705032704u);
    VOCABULARY_CHECK(ZEQKelFilePos::FromValue(-1).Value() == -1);

    const ZEQKelFilePos below = ZEQKelFilePos::FromValue(0xFFFFFFFFLL);
    VOCABULARY_CHECK(below < pos && below <= pos && pos > below && pos >= below);
    VOCABULARY_CHECK(below != pos && !(below == pos));
    VOCABULARY_CHECK(ZEQKelFilePos::FromValue(-1) < ZEQKelFilePos());

    // An array, not a std::vector: the position's destructor is not virtual
    // though the class has virtual functions, and Clang under C++20 warns
    // where std::vector destroys its elements.
    std::array<ZEQKelFilePos, 4> starts = {pos, ZEQKelFilePos(), below, ZEQKelFilePos::FromValue(-64)};
    std::sort(starts.begin(), starts.end());
    VOCABULARY_CHECK(std::is_sorted(starts.begin(), starts.end()));
    VOCABULARY_CHECK(starts.front().Value() == -64 && starts.back() == pos);

#if __cplusplus >= 202002L
    VOCABULARY_CHECK((below <=> pos) == std::strong_ordering::less);
    VOCABULARY_CHECK((pos <=> pos) == std::strong_ordering::equal);
    VOCABULARY_CHECK((ZEQKelFilePos(0u, 1) <=> ZEQKelFilePos(0xFFFFFFFFu, 0)) > 0);

    std::vector<RecordStart> records = {{ZEQKelString("b.res"), below},
                                        {ZEQKelString("a.res"), pos},
                                        {ZEQKelString("a.res"), below}};
    std::sort(records.begin(), records.end());
    VOCABULARY_CHECK(records[0].file == "a.res" && records[0].where == below);
    VOCABULARY_CHECK(records[1].where == pos && records[2].file == "b.res");
    VOCABULARY_CHECK(records[0] < records[1] && records[1] != records[2]);
#endif
    return vocabulary::Result("file_positions");
}
