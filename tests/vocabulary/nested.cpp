// Containers of the library's own containers, as a user nests them: rows of
// a vector of vectors that grows, is copied and shrinks, compiled with every
// compiler's strict warnings. Exits with 0 when every result is the
// expected one.
#include "ZEQKel.h"

#include <cstdio>

int main()
{
    ZEQKelVector<ZEQKelVector<int>> rows;
    for (int r = 0; r < 40; ++r)
    {
        ZEQKelVector<int> row;
        for (int c = 0; c <= r; ++c)
            row.push_back(r * 100 + c);
        if (!rows.push_back(row))
            return 1;
    }
    const ZEQKelVector<ZEQKelVector<int>> copy(rows);
    rows.pop_back();
    int failures = 0;
    for (unsigned int r = 0; r < copy.size(); ++r)
        if (copy[r].size() != r + 1 || copy[r][r] != static_cast<int>(r * 101))
            ++failures;
    if (rows.size() != 39 || rows[38].size() != 39)
        ++failures;
    if (failures)
        std::printf("failed: %d rows differ\n", failures);
    return failures == 0 ? 0 : 1;
}
