// Linked into a coverage build: each verilated model's coverage counts go to a file of their own in COVERAGE_DIR
// as the model goes, for verilator_coverage to merge.
#include <unistd.h>

#include <atomic>
#include <string>

#include "verilator_runtime/own_context.h"
#include "verilated_cov.h"

namespace {

void write_coverage(VerilatedContext& context) {
    static std::atomic<unsigned> written{0};
    const std::string path = std::string(COVERAGE_DIR) + "/" + std::to_string(getpid()) + "_" +
                             std::to_string(written++) + ".dat";
    context.coveragep()->write(path.c_str());
}

const bool installed = [] {
    verilated_model_end = write_coverage;
    return true;
}();

}  // namespace
