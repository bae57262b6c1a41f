// The search for the shortest prefix of the data on which two computations differ, by halving the range.
#ifndef DIAGNOSIS_PREFIX_SEARCH_H_
#define DIAGNOSIS_PREFIX_SEARCH_H_

#include <functional>

// What is known so far: the first agreed bytes agree, the first differ bytes differ.
struct PrefixRange {
    int agreed = 0;
    int differ = 0;
    bool found() const { return differ - agreed <= 1; }
};

// How many probes a search over total bytes takes at most.
int prefix_search_probes(int total);

// Narrows range by probing the middle: probe(n, &agree) tells whether the first n bytes agree, and returns
// false when it could not tell, which ends the search. Returns the range it got to; found() when the first
// differing prefix is range.differ bytes long.
PrefixRange search_prefix(PrefixRange range, const std::function<bool(int count, bool* agree)>& probe);

#endif  // DIAGNOSIS_PREFIX_SEARCH_H_
