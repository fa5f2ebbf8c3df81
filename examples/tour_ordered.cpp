// The ordered containers at work: a set of loads, a map of densities and the
// string cache.
#include "tour.h"

#include "ZEQKel.h"

#include <cstdio>

void ShowOrderedContainers()
{
    // A set keeps one of each key, in order; insert tells whether it added.
    ZEQKelSet<int> loads;
    for (int load : {40, 10, 30, 10, 20})
    {
        std::pair<ZEQKelSet<int>::iterator, bool> result = loads.insert(load);
        std::printf("insert %2d     : %s\n", load, result.second ? "added" : "already there");
    }
    std::printf("in order      :");
    for (int load : loads)
        std::printf(" %d", load);
    std::printf("\nbackwards     :");
    for (auto it = loads.crbegin(); it != loads.crend(); ++it)
        std::printf(" %d", *it);
    std::printf("\nfirst >= 25   : %d\n", *loads.lower_bound(25));

    // Erasing during a walk continues from the element after the erased one.
    for (ZEQKelSet<int>::iterator it = loads.begin(); it != loads.end();)
        it = (*it % 20 == 0) ? loads.erase(it) : ++it;
    std::printf("odd tens left : %u values, tree valid %d\n", loads.size(), loads.IsValid());

    // A map from names to values, ordered byte-wise by name.
    ZEQKelMap<ZEQKelString, double> density;
    density.insert({ZEQKelString("steel"), 7850.0});
    density.insert({ZEQKelString("aluminium"), 2700.0});
    density.insert({ZEQKelString("copper"), 8960.0});
    for (ZEQKelMap<ZEQKelString, double>::iterator it = density.begin(); it != density.end(); ++it)
        std::printf("density       : %-10s %6.0f kg/m3\n", it->first.c_str(), it->second);

    // The string cache hands out one shared string per text.
    const ZEQKelString& first = ZEQKelString::CreateInCache("node-set-A");
    const ZEQKelString kept = ZEQKelString::CreateInCache("node-set-A");
    std::printf("cached twice  : same object %s, same characters %s\n",
                &first == &ZEQKelString::CreateInCache("node-set-A") ? "yes" : "no",
                first.c_str() == kept.c_str() ? "yes" : "no");
    ZEQKelString::CreateInCache("temporary");
    ZEQKelString::CheckCache(); // drops "temporary", keeps the text held by `kept`
    std::printf("after check   : \"%s\" is still cached (%s)\n", kept.c_str(),
                ZEQKelString::CreateInCache("node-set-A").c_str() == kept.c_str() ? "shared"
                                                                                  : "new");
}
