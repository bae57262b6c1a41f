// SplitMix64 and the random parameter sets drawn from it.
#include "crc/random_sets.h"

#include <string>

uint64_t SetGenerator::next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::vector<Computation> random_computations(uint64_t seed, int count, int first_id) {
    SetGenerator generator(seed);
    std::vector<Computation> sets;
    for (int n = 1; n <= count; ++n) {
        Computation set;
        set.id = first_id + n - 1;
        set.name = "random " + std::to_string(n);
        set.width = 32;
        set.poly = static_cast<uint32_t>(generator.next() >> 32);
        set.init = static_cast<uint32_t>(generator.next() >> 32);
        set.random = true;
        sets.push_back(set);
    }
    return sets;
}
