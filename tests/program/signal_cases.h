// The cases of a run ended by a signal: which signal, where in the first FPGA exchange it comes, how the program ends.
#ifndef TESTS_PROGRAM_SIGNAL_CASES_H_
#define TESTS_PROGRAM_SIGNAL_CASES_H_

#include <sys/resource.h>

#include "support/named_case.h"

// Where in the first FPGA exchange the signal comes.
enum class Moment { in_the_data, in_the_closing_break };

// How the program ends after its close.
enum class End { exits, as_the_signal };

struct InterruptCase : NamedCase {
    int signal;
    const char* signal_name;
    Moment moment;
    End end = End::exits;
};

// No core file in the scratch directory from the signals that dump one.
inline void without_core_files() {
    rlimit none{0, 0};
    getrlimit(RLIMIT_CORE, &none);
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
}

#endif  // TESTS_PROGRAM_SIGNAL_CASES_H_
