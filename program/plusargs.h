// The command line: the Verilator runtime's own options, handed to it, and this program's plusargs.
#ifndef PROGRAM_PLUSARGS_H_
#define PROGRAM_PLUSARGS_H_

#include <cstdint>
#include <string>
#include <vector>

// What this program's plusargs ask for. Without any, a run is as it has always been.
struct RunOptions {
    bool locate = false;                     // +locate
    bool trace = false;                      // +trace, or either of the two below
    int trace_bytes = 256;                   // +trace+bytes=N
    std::string trace_file = "logs/model.vcd";  // +trace+file=PATH
    bool junit = false;                          // +junit, or +junit+file=PATH
    std::string junit_file = "logs/results.xml";  // +junit+file=PATH
    std::vector<std::string> set_names;           // +crc+sets=NAME,NAME... (catalogue names; all for each)
    int random_sets = 0;                          // +crc+random=N
    bool seed_given = false;                      // +crc+seed=S
    uint64_t seed = 0;
};

// A value that says the run goes on (the statuses a run ends with are in report/exit_status.h).
constexpr int run_goes_on = -1;

// Hands argc and argv to the runtime (Verilated::commandArgs) and reads this program's plusargs. Returns
// run_goes_on, or the status to end with at once: 0 after the usage for --help or -h (before the runtime sees
// anything), 0 after the runtime's help (followed by this program's plusargs) or its version on standard output, or
// after +crc+sets=list and the catalogue (3 if that cannot be written); status_not_started (4) after a bad runtime
// option, or a plusarg of ours (any argument that starts with +trace, +locat, +junit or +crc, in any case) that is
// misspelt or has a bad value, a set's name the catalogue does not hold among them, named on standard error. Of a plusarg
// given twice the last counts, and each is checked. Plusargs
// of other names are left to the runtime. From then on the runtime's messages go to standard error, so that
// standard output holds only the run's own lines.
int take_command_line(int argc, char** argv, RunOptions* options);

#endif  // PROGRAM_PLUSARGS_H_
