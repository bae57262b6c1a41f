// The command line: the runtime takes its +verilator+ options with its fatal errors caught, then our plusargs.
#include "plusargs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crc_parameters.h"
#include "runtime_hooks.h"
#include "verdict.h"
#include "verilated.h"

namespace {

// What the runtime's own help leaves out.
const char plusargs_help[] =
    "sim_crc32 plusargs:\n"
    "  +locate            where stages that must agree do not, find the first byte after which they part\n"
    "                     (on standard error; the FPGA stage takes about 17 more exchanges)\n"
    "  +trace             write a waveform of the model stage: the first 256 bytes of each computation\n"
    "  +trace+bytes=N     the first N bytes (1 to 51200); with +locate, N bytes around the first that differs\n"
    "  +trace+file=PATH   where the waveform goes (a VCD file; default logs/model.vcd)\n"
    "  +junit             write a JUnit XML report of the pairs that must agree to logs/results.xml\n"
    "  +junit+file=PATH   the report goes to PATH\n";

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
    return status_bad_option;
}

// Our plusargs, as the runtime matches them: the first argument that starts with +NAME.
int read_plusargs(RunOptions* options) {
    options->locate = Verilated::commandArgsPlusMatch("locate")[0] != '\0';
    options->trace = Verilated::commandArgsPlusMatch("trace")[0] != '\0';
    const std::string bytes = Verilated::commandArgsPlusMatch("trace+bytes=");
    if (!bytes.empty()) {
        const char* digits = bytes.c_str() + strlen("+trace+bytes=");
        char* end = nullptr;
        const long count = strtol(digits, &end, 10);
        if (end == digits || *end != '\0' || digits[0] == '-' || digits[0] == '+' || count < 1 ||
            count > crc_byte_limit) {
            return bad_option("+trace+bytes= takes a count of bytes from 1 to " + std::to_string(crc_byte_limit) +
                              ", not '" + digits + "'");
        }
        options->trace_bytes = static_cast<int>(count);
    }
    const std::string file = Verilated::commandArgsPlusMatch("trace+file=");
    if (!file.empty()) {
        options->trace_file = file.substr(strlen("+trace+file="));
        if (options->trace_file.empty()) return bad_option("+trace+file= takes the path of a file");
    }
    options->junit = Verilated::commandArgsPlusMatch("junit")[0] != '\0';
    const std::string junit_file = Verilated::commandArgsPlusMatch("junit+file=");
    if (!junit_file.empty()) {
        options->junit_file = junit_file.substr(strlen("+junit+file="));
        if (options->junit_file.empty()) return bad_option("+junit+file= takes the path of a file");
    }
    return run_goes_on;
}

}  // namespace

int take_command_line(int argc, char** argv, RunOptions* options) {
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
            if (asked_for_help(argc, argv)) fputs(plusargs_help, stdout);
            return fflush(stdout) == 0 && !ferror(stdout) ? status_agreement : status_output_failed;
        }
        fputs(said.c_str(), stderr);
        return bad_option(std::string("bad runtime option: ") + fatal.what());
    }
    runtime_messages_to(stderr);
    fputs(said.c_str(), stderr);
    return read_plusargs(options);
}
