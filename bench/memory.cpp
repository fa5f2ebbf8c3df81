// Memory per element of the library's containers and strings against their
// standard peers, as the C heap sees it.
//
// The library takes its memory from the C heap (calloc/malloc behind its
// tracked allocation pair), the standard containers through operator new,
// which ends in malloc too. So one measure serves both: the heap in use
// (mallinfo2: bytes of allocated chunks, malloc's own chunk headers and
// rounding included, plus memory mapped for large blocks) before and after a
// container is filled, divided by the number of elements. A string's row adds
// the object itself, as an array of strings holds it inline.
//
//     zeqkel_bench_memory [--elements N]    (default 1,000,000)
#include "ZEQKelHashMap.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelString.h"
#include "ZEQKelVector.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap bytes that build() leaves allocated, per element; what it built
// lives until the measure is taken.
template <typename Build> double HeapPerElement(unsigned int elements, Build build)
{
    const std::size_t before = HeapInUse();
    auto built = build();
    const std::size_t after = HeapInUse();
    return static_cast<double>(after - before) / elements;
}

// Distinct 16-character texts, one after another with their NULs.
std::vector<char> Texts(unsigned int count)
{
    std::vector<char> texts(17 * static_cast<std::size_t>(count));
    for (unsigned int i = 0; i < count; ++i)
        std::snprintf(&texts[17 * static_cast<std::size_t>(i)], 17, "%016llX",
                      static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull);
    return texts;
}

// Distinct ints in a scrambled order.
int Key(unsigned int i)
{
    return static_cast<int>((i * 2654435761u) & 0x7FFFFFFF);
}

struct Row
{
    const char* what;
    const char* peer;
    double library; // bytes per element
    double standard;
};

} // namespace

int main(int argc, char** argv)
{
    unsigned int elements = 1000000;
    if (argc == 3 && std::strcmp(argv[1], "--elements") == 0)
        elements = static_cast<unsigned int>(std::strtoul(argv[2], nullptr, 10));
    else if (argc != 1 || elements == 0)
    {
        std::fprintf(stderr, "usage: %s [--elements N]\n", argv[0]);
        return 2;
    }
    {
        // Under a sanitizer's allocator, glibc's statistics do not move.
        const std::size_t before = HeapInUse();
        void* volatile probe = std::malloc(1 << 20); // volatile: kept, not elided
        const bool visible = HeapInUse() >= before + (1 << 20);
        std::free(probe);
        if (!visible)
        {
            std::fprintf(stderr, "the C heap's statistics do not show allocations here (another "
                                 "allocator?); nothing measured\n");
            return 1;
        }
    }
    const std::vector<char> texts = Texts(elements);
    auto text = [&texts](unsigned int i) { return &texts[17 * static_cast<std::size_t>(i)]; };

    std::vector<Row> rows;

    // Strings in an array made beforehand, so that only their texts count as
    // heap; the objects themselves are added from sizeof.
    Row strings{"string of 16 characters", "std::string", 0.0, 0.0};
    {
        auto array = std::make_unique<ZEQKelString[]>(elements);
        const std::size_t before = HeapInUse();
        for (unsigned int i = 0; i < elements; ++i)
            array[i] = ZEQKelString(text(i));
        strings.library = sizeof(ZEQKelString) + static_cast<double>(HeapInUse() - before) / elements;
    }
    {
        auto array = std::make_unique<std::string[]>(elements);
        const std::size_t before = HeapInUse();
        for (unsigned int i = 0; i < elements; ++i)
            array[i] = std::string(text(i)); // exact capacity, as ZEQKelString's block
        strings.standard = sizeof(std::string) + static_cast<double>(HeapInUse() - before) / elements;
    }
    rows.push_back(strings);

    rows.push_back(Row{"ordered set of 16-character texts", "std::set<std::string>",
                       HeapPerElement(elements,
                                      [&] {
                                          auto set = std::make_unique<ZEQKelSet<ZEQKelString>>();
                                          for (unsigned int i = 0; i < elements; ++i)
                                              set->insert(ZEQKelString(text(i)));
                                          return set;
                                      }),
                       HeapPerElement(elements, [&] {
                           auto set = std::make_unique<std::set<std::string>>();
                           for (unsigned int i = 0; i < elements; ++i)
                               set->insert(text(i));
                           return set;
                       })});

    rows.push_back(Row{"ordered set of ints", "std::set<int>",
                       HeapPerElement(elements,
                                      [&] {
                                          auto set = std::make_unique<ZEQKelSet<int>>();
                                          for (unsigned int i = 0; i < elements; ++i)
                                              set->insert(Key(i));
                                          return set;
                                      }),
                       HeapPerElement(elements, [&] {
                           auto set = std::make_unique<std::set<int>>();
                           for (unsigned int i = 0; i < elements; ++i)
                               set->insert(Key(i));
                           return set;
                       })});

    rows.push_back(Row{"hash set of ints", "std::unordered_set<int>",
                       HeapPerElement(elements,
                                      [&] {
                                          auto set = std::make_unique<ZEQKelHashSet<int>>();
                                          for (unsigned int i = 0; i < elements; ++i)
                                              set->insert(Key(i));
                                          return set;
                                      }),
                       HeapPerElement(elements, [&] {
                           auto set = std::make_unique<std::unordered_set<int>>();
                           for (unsigned int i = 0; i < elements; ++i)
                               set->insert(Key(i));
                           return set;
                       })});

    rows.push_back(Row{"hash map of int to int", "std::unordered_map<int, int>",
                       HeapPerElement(elements,
                                      [&] {
                                          auto map = std::make_unique<ZEQKelHashMap<int, int>>();
                                          for (unsigned int i = 0; i < elements; ++i)
                                              map->insert(Key(i), static_cast<int>(i));
                                          return map;
                                      }),
                       HeapPerElement(elements, [&] {
                           auto map = std::make_unique<std::unordered_map<int, int>>();
                           for (unsigned int i = 0; i < elements; ++i)
                               map->emplace(Key(i), static_cast<int>(i));
                           return map;
                       })});

    std::printf("bytes per element, %u elements: the heap in use after filling (malloc's chunk "
                "overhead included) / elements; strings add their object (ZEQKelString %zu, "
                "std::string %zu bytes)\n\n",
                elements, sizeof(ZEQKelString), sizeof(std::string));
    std::printf("  %-34s  %-29s  %8s  %8s  %6s\n", "case", "peer", "ZEQKel", "peer", "ratio");
    for (const Row& row : rows)
        std::printf("  %-34s  %-29s  %8.1f  %8.1f  %6.2f\n", row.what, row.peer, row.library,
                    row.standard, row.library / row.standard);
    return 0;
}
