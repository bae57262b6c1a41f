// Halving the range of prefixes: a CRC that has differed once goes on differing, byte after byte.
#include "diagnosis/prefix_search.h"

int prefix_search_probes(int total) {
    int probes = 0;
    for (int span = total; span > 1; span = (span + 1) / 2) ++probes;
    return probes;
}

PrefixRange search_prefix(PrefixRange range, const std::function<bool(int count, bool* agree)>& probe) {
    while (!range.found()) {
        const int middle = range.agreed + (range.differ - range.agreed) / 2;
        bool agree = false;
        if (!probe(middle, &agree)) break;
        if (agree) {
            range.agreed = middle;
        } else {
            range.differ = middle;
        }
    }
    return range;
}
