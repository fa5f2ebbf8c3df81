// A short tour of the library. Build and run it with
//   cmake --preset default && cmake --build --preset default --target zeqkel_tour
//   ZEQKelTrace=tour ZEQKelPrintTiming=1 ./build/default/examples/zeqkel_tour
#include "tour.h"

#include <cstdio>

int main()
{
    ShowObjects();
    ShowStrings();
    ShowContainers();
    ShowOrderedContainers();
    ShowSorting();
    ShowFiles();
    ShowTracingAndMessages();
    ShowValues();
    return 0;
}
