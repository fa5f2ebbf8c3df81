// Internals of the message display reached by the test suite. Nothing here is
// exported from the shared library.
#ifndef ZEQKEL_MESSAGE_INTERNAL_H
#define ZEQKEL_MESSAGE_INTERNAL_H

namespace detail
{

enum
{
    cIgnoreListBuckets = 113
};

// The ignore-list bucket of a pair: the sum of the bytes of both texts, each
// taken as a signed 8-bit value, reduced to 0 ... 112 (also when the sum is
// negative). A null text counts as "".
int IgnoreListBucket(const char* catalog, const char* msgId);

// The number of entries on the ignore list.
int IgnoreListSize();

} // namespace detail

#endif
