// A virtual board served by a real ser2net in a scratch directory, with SIM_CRC32_PORT pointing at it.
#ifndef TESTS_SUPPORT_BOARD_BEHIND_SER2NET_H_
#define TESTS_SUPPORT_BOARD_BEHIND_SER2NET_H_

#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/ser2net_process.h"

// Members in the order they come up: the directory, the board on its link dir/board, ser2net in front of it,
// and the environment that sends COM1 there; they go in the reverse order. ser2net serves the link, or as labgrid's
// exporter, which takes only paths under /dev/, the board's pseudo-terminal itself.
struct BoardBehindSer2net {
    explicit BoardBehindSer2net(const std::vector<std::string>& board_options = {},
                                const Ser2netProcess::Settings& settings = {})
        : board(dir.file("board"), board_options),
          server(dir.path(), settings.as_labgrid_exporter ? board.line_path() : dir.file("board"), settings),
          port("SIM_CRC32_PORT", server.address()) {}

    ScratchDir dir;
    BoardProcess board;
    Ser2netProcess server;
    ScopedEnv port;
};

// The settings of a ser2net started as labgrid's exporter starts it.
inline Ser2netProcess::Settings labgrid_exporter() {
    Ser2netProcess::Settings settings;
    settings.as_labgrid_exporter = true;
    return settings;
}

#endif  // TESTS_SUPPORT_BOARD_BEHIND_SER2NET_H_
