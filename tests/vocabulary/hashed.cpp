// The hashed containers in a consumer's code: interning names by text
// without building a string for a name already there, counting with
// insert_or_assign, and handing containers around by move and swap.
#include "ZEQKelHashMap.h"

#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

int main()
{
    ZEQKelHashMap<ZEQKelString, int> ids;
    const std::string_view line = "WING_RIB_12.NODE WING_RIB_13.NODE WING_RIB_12.NODE";
    int next = 0;
    for (std::size_t start = 0; start < line.size();)
    {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        const auto [where, added] = ids.try_emplace(line.substr(start, end - start), next);
        if (where == ids.end())
            return 1; // out of memory
        next += added ? 1 : 0;
        start = end + 1;
    }
    ids.insert_or_assign("WING_RIB_13.NODE", 42);
    ids.insert_or_assign(std::string_view("SPAR_1"), 7);

    std::vector<ZEQKelHashMap<ZEQKelString, int>> groups;
    groups.push_back(std::move(ids));
    ZEQKelHashMap<ZEQKelString, int> other;
    swap(groups.front(), other);

    const bool ok = other.size() == 3 && other.find("WING_RIB_12.NODE")->second == 0 &&
                    other.find("WING_RIB_13.NODE")->second == 42 && other.contains("SPAR_1") &&
                    groups.front().empty() && next == 2;
    std::printf("%s\n", ok ? "hashed: ok" : "hashed: wrong");
    return ok ? 0 : 1;
}
