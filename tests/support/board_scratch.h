// A test's own scratch directory holding the run's data file, with its own board serving the link "board" there.
#ifndef TESTS_SUPPORT_BOARD_SCRATCH_H_
#define TESTS_SUPPORT_BOARD_SCRATCH_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/program_run.h"
#include "support/scratch.h"

// Bound as `auto&& [dir, board] = BoardScratch(data, options);`: the data are in place before the board starts,
// and the board is stopped before its directory goes.
struct BoardScratch {
    BoardScratch(const std::vector<uint8_t>& data, const std::vector<std::string>& board_options = {})
        : board(link_beside(dir, data), board_options) {}
    BoardScratch(const BoardScratch&) = delete;
    BoardScratch& operator=(const BoardScratch&) = delete;

    ScratchDir dir;
    BoardProcess board;

  private:
    static std::string link_beside(const ScratchDir& dir, const std::vector<uint8_t>& data) {
        dir.write("rand10mb.bin", data);
        return dir.file("board");
    }
};

// The command line that runs program (a binary and its arguments) with its port the board's link in dir.
inline std::string on_the_board(const ScratchDir& dir, const std::string& program) {
    return "env SIM_CRC32_PORT='" + dir.file("board") + "' " + program;
}

// Runs it in dir to its end.
inline RunResult run_on_the_board(const ScratchDir& dir, const std::string& program) {
    return run_in(dir.path(), on_the_board(dir, program));
}

#endif  // TESTS_SUPPORT_BOARD_SCRATCH_H_
