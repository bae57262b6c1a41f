// The command line: the runtime takes its +verilator+ options with its fatal errors caught, then we take our family.
#include "program/plusargs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crc/catalogue.h"
#include "crc/crc_parameters.h"
#include "platform/data_file.h"
#include "report/exit_status.h"
#include "verilator_runtime/runtime_hooks.h"
#include "verilated.h"

namespace {

// This program's plusargs, as both --help and the runtime's +verilator+help list them.
const char plusargs_help[] =
    "sim_crc32 plusargs:\n"
    "  +locate            where stages that must agree do not, find the first byte after which they part\n"
    "                     (on standard error; the FPGA stage takes about 17 more exchanges)\n"
    "  +trace             write a waveform of the model stage: the first 256 bytes of each computation\n"
    "  +trace+bytes=N     the first N bytes (1 to 51200); with +locate, N bytes around the first that differs\n"
    "  +trace+file=PATH   where the waveform goes (a VCD file; default logs/model.vcd)\n"
    "  +junit             write a JUnit XML report of the pairs that must agree to logs/results.xml\n"
    "  +junit+file=PATH   the report goes to PATH\n"
    "  +crc+sets=NAME,... also compute the named CRCs through all three stages (each a line on standard error);\n"
    "                     +crc+sets=list lists them, +crc+sets=all takes them all\n"
    "  +crc+random=N      also N random (polynomial, start value) sets, from a seed the run prints\n"
    "  +crc+seed=S        the random sets of seed S (0 to 18446744073709551615)\n";

// What --help and -h print: what a run does, then the plusargs.
const char usage_heading[] =
    "usage: sim_crc32 [PLUSARG]...\n"
    "Computes the CRC-32 and the CRC-16 of the data file's first 51200 bytes three ways: the engine's cycle model,\n"
    "a software reference and the FPGA board on the serial port that SIM_CRC32_PORT names. The 13 lines of the\n"
    "three reports go to standard output; the verdict, the last line on standard error, and the status say whether\n"
    "the stages agree (0), differ (2) or a computation gave no result (1).\n";

bool is_usage_request(const char* argument) { return strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0; }

// Prints the usage on standard output: status 0, or 3 when it cannot be written.
int print_usage(bool with_heading) {
    if (with_heading) {
        const char* data_file = data_file_path();
        // A name without a folder is looked for where the program runs.
        const bool in_working_directory = strpbrk(data_file, "/\\:") == nullptr;
        printf("%sThe data file: %s%s.\n+verilator+help lists the runtime's options as well as these.\n", usage_heading,
               data_file, in_working_directory ? ", in the working directory" : "");
    }
    fputs(plusargs_help, stdout);
    return fflush(stdout) == 0 && !ferror(stdout) ? status_agreement : status_output_failed;
}

// The runtime says so when it stops at an option that asks it to (help, version): a request, not an error.
bool is_request(const std::string& message) { return message.find("(not an error)") != std::string::npos; }

bool asked_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "+verilator+help") == 0) return true;
    }
    return false;
}

int bad_option(const std::string& what) {
    fprintf(stderr, "sim_crc32: %s\n", what.c_str());
    return status_not_started;
}

bool starts_with(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

std::string lower_case(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Our family, spelt right or not, in any case (+JUNIT, +Locate): an argument that starts so is ours to take or
// refuse, and any other is the runtime's (which leaves plusargs it does not know alone).
bool is_of_our_family(const std::string& argument) {
    const std::string lower = lower_case(argument);
    return starts_with(lower, "+trace") || starts_with(lower, "+locat") || starts_with(lower, "+junit") ||
           starts_with(lower, "+crc");
}

// The name of a plusarg of ours that argument spells in another case, or "".
std::string in_lower_case(const std::string& argument) {
    const size_t equals = argument.find('=');
    const std::string name = lower_case(equals == std::string::npos ? argument : argument.substr(0, equals + 1));
    for (const char* ours : {"+locate", "+trace", "+trace+bytes=", "+trace+file=", "+junit", "+junit+file=",
                             "+crc+sets=", "+crc+random=", "+crc+seed="}) {
        if (name == ours) return ours;
    }
    return "";
}

// Digits alone, as a count or a seed: false for anything else, or a value above most.
bool whole_number(const char* digits, unsigned long long most, unsigned long long* value) {
    if (digits[0] < '0' || digits[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    *value = strtoull(digits, &end, 10);
    return *end == '\0' && errno == 0 && *value <= most;
}

// The most further sets a run takes: a real line spends about 5 s on each.
constexpr unsigned long long most_random_sets = 1000;

// The names of +crc+sets=, each the catalogue's; "all" for every one of them.
int take_set_names(const std::string& list, RunOptions* options) {
    options->set_names.clear();
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        const std::string name = list.substr(from, comma - from);
        if (name == "all") {
            for (const CatalogueEntry& entry : crc_catalogue()) options->set_names.push_back(entry.name);
        } else if (catalogue_entry(name) != nullptr) {
            options->set_names.push_back(catalogue_entry(name)->name);
        } else {
            return bad_option("+crc+sets= takes names of the CRC catalogue, 'all' or 'list', not '" + name +
                              "' (+crc+sets=list lists them)");
        }
        from = comma + 1;
    }
    return run_goes_on;
}

// A value of +trace+bytes=, or -1.
long trace_byte_count(const char* digits) {
    char* end = nullptr;
    const long count = strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || digits[0] == '-' || digits[0] == '+' || count < 1 || count > crc_byte_limit) {
        return -1;
    }
    return count;
}

// Our plusargs, in order: each is checked, and of one given twice the last counts (so a script's defaults can be
// overridden by what follows them).
int read_plusargs(int argc, char** argv, RunOptions* options) {
    bool listed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!is_of_our_family(argument)) continue;
        if (argument == "+locate") {
            options->locate = true;
        } else if (argument == "+trace") {
            options->trace = true;
        } else if (starts_with(argument, "+trace+bytes=")) {
            const char* digits = argument.c_str() + strlen("+trace+bytes=");
            const long count = trace_byte_count(digits);
            if (count < 0) {
                return bad_option("+trace+bytes= takes a count of bytes from 1 to " + std::to_string(crc_byte_limit) +
                                  ", not '" + digits + "'");
            }
            options->trace = true;
            options->trace_bytes = static_cast<int>(count);
        } else if (starts_with(argument, "+trace+file=")) {
            options->trace = true;
            options->trace_file = argument.substr(strlen("+trace+file="));
            if (options->trace_file.empty()) return bad_option("+trace+file= takes the path of a file");
        } else if (argument == "+junit") {
            options->junit = true;
        } else if (starts_with(argument, "+junit+file=")) {
            options->junit = true;
            options->junit_file = argument.substr(strlen("+junit+file="));
            if (options->junit_file.empty()) return bad_option("+junit+file= takes the path of a file");
        } else if (argument == "+crc+sets=list") {
            listed = true;
        } else if (starts_with(argument, "+crc+sets=")) {
            const int taken = take_set_names(argument.substr(strlen("+crc+sets=")), options);
            if (taken != run_goes_on) return taken;
        } else if (starts_with(argument, "+crc+random=")) {
            const char* digits = argument.c_str() + strlen("+crc+random=");
            unsigned long long count = 0;
            if (!whole_number(digits, most_random_sets, &count)) {
                return bad_option("+crc+random= takes a count of sets from 0 to " + std::to_string(most_random_sets) +
                                  ", not '" + digits + "'");
            }
            options->random_sets = static_cast<int>(count);
        } else if (starts_with(argument, "+crc+seed=")) {
            const char* digits = argument.c_str() + strlen("+crc+seed=");
            unsigned long long seed = 0;
            if (!whole_number(digits, UINT64_MAX, &seed)) {
                return bad_option(std::string("+crc+seed= takes a whole number from 0 to 18446744073709551615, not '") +
                                  digits + "'");
            }
            options->seed_given = true;
            options->seed = seed;
        } else if (!in_lower_case(argument).empty()) {
            return bad_option("unknown plusarg '" + argument + "': this program's plusargs are spelt in lower case (" +
                              in_lower_case(argument) + ")");
        } else {
            return bad_option("unknown plusarg '" + argument +
                              "': this program takes +locate, +trace, +trace+bytes=N, +trace+file=PATH, +junit, "
                              "+junit+file=PATH, +crc+sets=NAME,..., +crc+random=N and +crc+seed=S");
        }
    }
    // The catalogue is listed once every plusarg has been checked, and ends the run.
    if (listed) {
        fputs(catalogue_listing().c_str(), stdout);
        return fflush(stdout) == 0 && !ferror(stdout) ? status_agreement : status_output_failed;
    }
    return run_goes_on;
}

}  // namespace

int take_command_line(int argc, char** argv, RunOptions* options) {
    for (int i = 1; i < argc; ++i) {
        if (is_usage_request(argv[i])) return print_usage(true);
    }
    // What the runtime prints while it takes its options (the version, or what +verilator+debug says) is held
    // until it is known whether the run goes on.
    std::string said;
    runtime_messages_into(&said);
    try {
        const RuntimeFatalsThrow throwing;
        Verilated::commandArgs(argc, argv);
    } catch (const RuntimeFatal& fatal) {
        runtime_messages_to(stderr);
        if (is_request(fatal.what())) {
            fputs(said.c_str(), stdout);
            if (asked_for_help(argc, argv)) return print_usage(false);
            return fflush(stdout) == 0 && !ferror(stdout) ? status_agreement : status_output_failed;
        }
        fputs(said.c_str(), stderr);
        return bad_option(std::string("bad runtime option: ") + fatal.what());
    }
    runtime_messages_to(stderr);
    fputs(said.c_str(), stderr);
    return read_plusargs(argc, argv, options);
}
