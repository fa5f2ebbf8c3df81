// Sorting and searching: the integer sort, duplicate removal and the search
// helper that walks every element equal to a key.
#include "tour.h"

#include "ZEQKel.h"

#include <cstdio>

namespace
{

void PrintInts(const char* label, const int* values, int n)
{
    std::printf("  %-28s", label);
    for (int i = 0; i < n; ++i)
        std::printf(" %d", values[i]);
    std::printf("\n");
}

// A caller's record, searched by its node number.
struct Load
{
    int node;
    double force;
};

int CompareNodes(const void* a, const void* b)
{
    return ZEQKelCmpIntAscend(&static_cast<const Load*>(a)->node,
                              &static_cast<const Load*>(b)->node);
}

} // namespace

void ShowSorting()
{
    int nodes[] = {42, 7, 19, 7, 3, 42, 11, 7, 25, 3, 19, 8};
    const int count = static_cast<int>(sizeof nodes / sizeof nodes[0]);
    PrintInts("node numbers:", nodes, count);
    ZEQKelSortInt(nodes, count); // twelve elements: one draw from the pivot generator
    PrintInts("ZEQKelSortInt:", nodes, count);
    const int* found = ZEQKelSearchInt(19, nodes, count);
    std::printf("  ZEQKelSearchInt(19):         index %d\n",
                found ? static_cast<int>(found - nodes) : -1);
    std::printf("  ZEQKelSearchInt(20):         %s\n",
                ZEQKelSearchInt(20, nodes, count) ? "found" : "null");
    const int distinct = ZEQKelSortIntWithoutDuplicates(nodes, count);
    PrintInts("distinct nodes:", nodes, distinct);

    Load loads[] = {{12, 1.5}, {4, 2.0}, {12, -3.25}, {9, 0.5}, {12, 8.0}};
    ZEQKelSortAndSearchHelp help(loads, 5, sizeof(Load), CompareNodes); // sorts by node
    const Load key = {12, 0.0};
    std::printf("  loads on node 12:           ");
    for (void* e = help.SearchFirst(&key); e != nullptr; e = help.SearchNext())
        std::printf(" %+.2f", static_cast<const Load*>(e)->force);
    std::printf("\n");
    const Load missing = {5, 0.0};
    std::printf("  loads on node 5:             %s\n",
                help.SearchFirst(&missing) ? "some" : "none");
}
