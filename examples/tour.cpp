// A short tour of the library. Build and run it with
//   cmake --preset default && cmake --build --preset default --target zeqkel_tour
//   ZEQKelTrace=tour ZEQKelPrintTiming=1 ./build/default/examples/zeqkel_tour
#include "tour.h"

#include <cstdio>

namespace
{

struct Topic
{
    const char* heading;
    void (*show)();
};

const Topic cTopics[] = {{"objects", ShowObjects},
                         {"strings", ShowStrings},
                         {"containers", ShowContainers},
                         {"ordered containers", ShowOrderedContainers},
                         {"sorting and searching", ShowSorting},
                         {"files", ShowFiles},
                         {"tracing and messages", ShowTracingAndMessages},
                         {"engineering values", ShowValues}};

} // namespace

// Each topic under its heading, a blank line between topics.
int main()
{
    for (const Topic& topic : cTopics)
    {
        std::printf("%s== %s ==\n", &topic == cTopics ? "" : "\n", topic.heading);
        topic.show();
    }
    return 0;
}
