// What differs between two sets of a terminal's settings, in the flags' own names (POSIX systems).
#ifndef SERIAL_LINE_SETTINGS_H_
#define SERIAL_LINE_SETTINGS_H_

#include <termios.h>

#include <string>

// "OPOST ONLCR turned on, CRTSCTS turned off, speed 9600 baud", for the settings that change the bytes on their way
// or the line's timing; empty when none of those differ.
std::string settings_difference(const termios& given, const termios& now);

#endif  // SERIAL_LINE_SETTINGS_H_
