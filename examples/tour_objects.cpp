#include "tour.h"

#include "ZEQKel.h"

#include <cstdio>

static const ZEQKelSourceFile cThisFile("examples/ZEQTour/tour_objects.cpp");

// A class of the program's own, registered below the library's countable base.
class Part final : public ZEQKelCountable
{
    ZEQKEL_CLASS_PATTERN(Part)
public:
    double mMass = 0.0;
};
ZEQKEL_REGISTER_CLASS(Part, ZEQKelCountable)

void ShowObjects()
{
    Part* part = new Part; // zeroed memory from the tracked allocation pair
    if (!part)
        return;
    const ZEQKelRoot& root = *part;
    std::printf("%s is a ZEQKelCountable: %d, a ZEQKelNonCopyable: %d\n", root.IsA(),
                root.IsAKindOf("ZEQKelCountable"), root.IsAKindOf("ZEQKelNonCopyable"));
    part->IncRef();
    if (part->GetRef() != 2) // a failed check prints its report and the program goes on
        cThisFile.FireAssertion("part->GetRef() == 2", __LINE__)
            .print(part->GetRef(), "part->GetRef()");
    delete part;
}
