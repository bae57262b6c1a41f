// A test's own scratch directory holding the run's data file, with its own board serving the link "board" there.
#ifndef TESTS_SUPPORT_BOARD_SCRATCH_H_
#define TESTS_SUPPORT_BOARD_SCRATCH_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/board_process.h"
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

#endif  // TESTS_SUPPORT_BOARD_SCRATCH_H_
