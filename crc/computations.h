// The computations of a run: each parameter set the engine is given, by id and name, and how its value is shown.
#ifndef CRC_COMPUTATIONS_H_
#define CRC_COMPUTATIONS_H_

#include <cstdint>
#include <string>
#include <vector>

// The run's own two parameter sets, which every run computes first; their ids are 0 and 1.
enum class Crc { crc32, crc16 };

// The three ways a run computes each set.
enum class Stage { model, reference, fpga };
constexpr Stage all_stages[] = {Stage::model, Stage::reference, Stage::fpga};

// "model", "reference", "FPGA", as every report names the stage.
const char* stage_name(Stage stage);

// One parameter set: what the engine is given at its ports, and what the host does with its register.
struct Computation {
    int id = 0;          // its place in the run: the run's own two first, then the further sets in order
    std::string name;    // "CRC32", "CRC16", "CRC-16/XMODEM", "random 3"
    int width = 32;      // of the CRC, 8 to 32, its bits in the register's upper end
    uint32_t init = 0;   // start value, aligned to bit 31
    uint32_t poly = 0;   // polynomial, aligned to bit 31
    uint32_t xorout = 0; // the final XOR the host applies to a published check value (width bits), 0 for none
    bool random = false; // drawn from a seed: its parameters are part of its name in the verdict

    // The name as a verdict or report line gives it: a random set with its parameters ("random 3 (poly 1A2B3C4D,
    // init 00FF00FF)"), a named one by its name.
    std::string label() const;
    // "width 16, poly 1021, init FFFF, final XOR 0000 applied on the host", in the CRC's own width.
    std::string parameters() const;
};

// The run's own set of that id.
const Computation& run_computation(Crc crc);
// The run's two sets, CRC32 then CRC16.
std::vector<Computation> run_computations();

// The CRC in a register, as every report shows it: its width's upper bits, as many hex digits as they take
// (the CRC-32 as 8, the CRC-16 as the 4 of the register's upper half).
std::string value_shown(const Computation& computation, uint32_t value);
// Whether two registers show as one CRC: then they differ only in the bits below its width, which a sound engine
// leaves 0 and no report shows, and every report names them by their whole registers instead.
inline bool shown_alike(const Computation& computation, uint32_t value, uint32_t other) {
    return value_shown(computation, value) == value_shown(computation, other);
}
// A value of width bits, unaligned, in as many hex digits as the width takes.
std::string width_shown(int width, uint32_t value);

#endif  // CRC_COMPUTATIONS_H_
