// The virtual board's option for a real board's pace, which the paced board tests share.
#ifndef TESTS_PROGRAM_REAL_BOARD_PACE_H_
#define TESTS_PROGRAM_REAL_BOARD_PACE_H_

#include <string>
#include <vector>

// A real board's 104 clocks per bit at its 12 MHz clock.
inline const std::vector<std::string> at_a_real_boards_pace = {"--clocks-per-bit=104"};

#endif  // TESTS_PROGRAM_REAL_BOARD_PACE_H_
