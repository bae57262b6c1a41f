// The symbolic link that leads programs to the board's line, made and removed without touching others' files.
#ifndef VIRTUAL_BOARD_BOARD_LINK_H_
#define VIRTUAL_BOARD_BOARD_LINK_H_

#include <string>

// Points link at target in one step, so that a reader never finds it missing. A new name is made only
// where nothing stands (a temporary name included), and only a symbolic link is ever replaced.
bool point_link(const std::string& link, const std::string& target, std::string* error);

// Removes link if it still points at target, so that a link another board or a user has put there since
// stays.
void remove_link_if_ours(const char* link, const char* target);

#endif  // VIRTUAL_BOARD_BOARD_LINK_H_
