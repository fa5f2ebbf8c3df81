// Internals of the hash table engine, reached by the test suite.
#ifndef ZEQKEL_HASHTABLE_INTERNAL_H
#define ZEQKEL_HASHTABLE_INTERNAL_H

namespace detail
{

// The bucket count the table chooses for a request of n: the smallest of its
// 29 primes that is at least n, or the largest prime when n exceeds them all.
unsigned int HashBucketCountFor(unsigned int n);

} // namespace detail

#endif
