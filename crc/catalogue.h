// The catalogue of named CRCs this engine computes as it is: most significant bit first, no reflection.
#ifndef CRC_CATALOGUE_H_
#define CRC_CATALOGUE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "crc/computations.h"

// A CRC as the published catalogue of parametrised CRC algorithms gives it: every value in the CRC's own width,
// and its check value, the CRC of the nine bytes "123456789" after the final XOR.
struct CatalogueEntry {
    const char* name;
    int width;
    uint32_t poly;
    uint32_t init;
    uint32_t xorout;
    uint32_t check;
};

const std::vector<CatalogueEntry>& crc_catalogue();

// The entry named name (as the catalogue spells it, letter case aside), or null.
const CatalogueEntry* catalogue_entry(const std::string& name);

// The entry as a computation of the run with id id: its values aligned to bit 31, as the engine takes them.
Computation catalogue_computation(const CatalogueEntry& entry, int id);

// The catalogue as +crc+sets=list prints it: a heading, then a line an entry.
std::string catalogue_listing();

#endif  // CRC_CATALOGUE_H_
