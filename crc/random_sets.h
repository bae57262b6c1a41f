// Random parameter sets for +crc+random=N: a polynomial and a start value each, the same for a seed everywhere.
#ifndef CRC_RANDOM_SETS_H_
#define CRC_RANDOM_SETS_H_

#include <cstdint>
#include <vector>

#include "crc/computations.h"

// The generator, defined here in full (SplitMix64) so that a seed gives the same sets on every platform and
// compiler, which the standard library's distributions do not promise.
class SetGenerator {
  public:
    explicit SetGenerator(uint64_t seed) : state_(seed) {}
    uint64_t next();

  private:
    uint64_t state_;
};

// count sets of width 32 named "random 1" to "random COUNT", with ids from first_id on: each takes its polynomial
// from the upper half of one draw and its start value from the next.
std::vector<Computation> random_computations(uint64_t seed, int count, int first_id);

#endif  // CRC_RANDOM_SETS_H_
