// The layouts of the public class templates, for the interface check.
//
// The templates live in the headers alone: no function the library exports
// takes a ZEQKelHashMap or a ZEQKelSet, so the library's own debug
// information never describes them, and a change of their layout would pass
// unseen, although two libraries of a product that hand such a container to
// each other must agree on it. This file is built into a small shared library
// beside the check (tools/abi-common.sh, abi_build_templates) with one
// exported function per class template, whose parameters are instances with
// representative arguments (integral, string and pointer keys, values that
// are and are not the key) and their nodes and iterators. abidw then records
// those layouts as it records the library's, and abidiff compares them with
// abi/ZEQKelTemplates.abi.
//
// A new public class template gets its function here; a new representative
// argument is an addition to the record (a minor version), like a new
// exported function.
#include "ZEQKel.h"

#define ZEQKEL_LAYOUT extern "C" __attribute__((visibility("default"))) void

namespace
{
enum class Colour
{
    Red,
    Green
};
} // namespace

// A parameter's class template is instantiated only where the function
// needs it complete; this makes it so.
template <typename... Layouts> void Complete(Layouts*...)
{
    static_assert(((sizeof(Layouts) > 0) && ...), "complete types");
}

// The typed vector over values, strings and pointers; its iterators are the
// element pointers.
ZEQKEL_LAYOUT ZEQKelLayoutVector(ZEQKelVector<int>* a, ZEQKelVector<double>* b,
                                 ZEQKelVector<ZEQKelString>* c, ZEQKelVector<void*>* d)
{
    Complete(a, b, c, d);
}

// The tree template itself, unique and not, with its node and iterators.
using ZEQKelIntMultiTree = ZEQKelRedBlackTree<int, int, ZEQKelIdentity<int>, ZEQKelLess<int>, 0>;
ZEQKEL_LAYOUT ZEQKelLayoutRedBlackTree(ZEQKelIntMultiTree* p0, ZEQKelIntMultiTree::Node* p1,
                                       ZEQKelIntMultiTree::iterator* p2,
                                       ZEQKelIntMultiTree::const_iterator* p3)
{
    Complete(p0, p1, p2, p3);
}

// The set of keys, as the string cache keeps them and with plain keys.
ZEQKEL_LAYOUT ZEQKelLayoutSet(ZEQKelSet<int>* p0, ZEQKelSet<ZEQKelString>* p1,
                              ZEQKelSet<ZEQKelString>::Node* p2,
                              ZEQKelSet<ZEQKelString>::iterator* p3,
                              ZEQKelSet<ZEQKelString>::const_iterator* p4)
{
    Complete(p0, p1, p2, p3, p4);
}

// The map of pairs whose key cannot change.
ZEQKEL_LAYOUT ZEQKelLayoutMap(ZEQKelMap<int, double>* p0, ZEQKelMap<ZEQKelString, void*>* p1,
                              ZEQKelMap<ZEQKelString, void*>::Node* p2,
                              ZEQKelMap<ZEQKelString, void*>::iterator* p3,
                              ZEQKelMap<ZEQKelString, void*>::const_iterator* p4)
{
    Complete(p0, p1, p2, p3, p4);
}

// The hashed set, with the hashes of each key kind: integers, enumerations,
// pointers and strings (the transparent hash).
ZEQKEL_LAYOUT ZEQKelLayoutHashSet(ZEQKelHashSet<int>* p0, ZEQKelHashSet<Colour>* p1,
                                  ZEQKelHashSet<const void*>* p2, ZEQKelHashSet<ZEQKelString>* p3,
                                  ZEQKelHashSet<ZEQKelString>::iterator* p4,
                                  ZEQKelHashSet<ZEQKelString>::const_iterator* p5)
{
    Complete(p0, p1, p2, p3, p4, p5);
}

// The hashed map.
ZEQKEL_LAYOUT ZEQKelLayoutHashMap(ZEQKelHashMap<int, int>* p0,
                                  ZEQKelHashMap<ZEQKelString, void*>* p1,
                                  ZEQKelHashMap<ZEQKelString, ZEQKelString>* p2,
                                  ZEQKelHashMap<ZEQKelString, void*>::iterator* p3,
                                  ZEQKelHashMap<ZEQKelString, void*>::const_iterator* p4)
{
    Complete(p0, p1, p2, p3, p4);
}

// The fixed arrays' template (the library exports its three instances; this
// records the template as a consumer's own instance would lay it out).
ZEQKEL_LAYOUT ZEQKelLayoutFixedArray(detail::ZEQKelFixedArray<int>* a,
                                     detail::ZEQKelFixedArray<float>* b,
                                     detail::ZEQKelFixedArray<ZEQKelString>* c)
{
    Complete(a, b, c);
}
