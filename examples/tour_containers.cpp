#include "tour.h"

#include "ZEQKel.h"

#include <cstdio>

void ShowContainers()
{
    // The pointer vector keeps pointers it does not own; its growth is fixed.
    static double loads[6] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    ZEQKelPVoidVector vector;
    for (int i = 0; i < 5; ++i)
    {
        vector.push_back(&loads[i]);
        std::printf("push_back %d: size %u, capacity %u\n", i, vector.size(), vector.capacity());
    }
    void** inserted = vector.insert(vector.begin() + 1, &loads[5]);
    std::printf("inserted %.1f at index %d; now %u of %u slots\n", *static_cast<double*>(*inserted),
                static_cast<int>(inserted - vector.begin()), vector.size(), vector.capacity());

    // Runs of consecutive integers, condensed to first and last values.
    const int numbers[] = {1, 2, 3, 7, 8, 10};
    ZEQKelVector<int> in(numbers, numbers + 6), runs;
    ZEQKelVectorUtils::IdentifySequences(in, runs, 0);
    std::printf("runs of 1 2 3 7 8 10:");
    for (unsigned int i = 0; i < runs.size(); i += 2)
        std::printf(" %d-%d", runs[i], runs[i + 1]);
    std::printf("\n");

    // A hashed map from part names to counts, on the chained hash table:
    // find-or-insert in one step, lookups by plain text without a string.
    ZEQKelHashMap<ZEQKelString, int> parts;
    const char* names[] = {"bolt", "nut", "washer", "bolt", "bolt", "nut"};
    for (const char* name : names)
    {
        auto result = parts.try_emplace(ZEQKelString(name), 0);
        if (result.first != parts.end()) // end(): out of memory
            ++result.first->second;
    }
    std::printf("%u distinct parts in %u buckets; bolts: %d\n", parts.size(), parts.bucket_count(),
                parts.find("bolt")->second);
    parts.erase("nut");
    std::printf("after erasing nuts: %u parts, nut counted %u times\n", parts.size(),
                parts.count("nut"));

    // Fixed arrays grow to 10, then double; SetAtIndex reaches past the end.
    ZEQKelArrayfloat temperatures;
    for (int i = 0; i < 11; ++i)
        temperatures.push_back(20.0f + static_cast<float>(i));
    std::printf("11 temperatures: capacity %d\n", temperatures.capacity());
    ZEQKelArrayZEQKelString labels;
    labels.SetAtIndex(3, ZEQKelString("flange"));
    std::printf("labels after SetAtIndex(3): size %d, [0] \"%s\", [3] \"%s\"\n", labels.size(),
                labels[0].c_str(), labels[3].c_str());
}
