// The settings of a terminal that change what crosses the line, compared flag by flag.
#include "serial/line_settings.h"

#include <vector>

namespace {

struct Flag {
    tcflag_t termios::*field;
    tcflag_t bit;
    const char* name;
};

const std::vector<Flag>& flags() {
    static const std::vector<Flag> all = {
        {&termios::c_iflag, IGNBRK, "IGNBRK"}, {&termios::c_iflag, BRKINT, "BRKINT"},
        {&termios::c_iflag, PARMRK, "PARMRK"}, {&termios::c_iflag, ISTRIP, "ISTRIP"},
        {&termios::c_iflag, INPCK, "INPCK"},   {&termios::c_iflag, INLCR, "INLCR"},
        {&termios::c_iflag, IGNCR, "IGNCR"},   {&termios::c_iflag, ICRNL, "ICRNL"},
        {&termios::c_iflag, IXON, "IXON"},     {&termios::c_iflag, IXOFF, "IXOFF"},
        {&termios::c_oflag, OPOST, "OPOST"},   {&termios::c_oflag, ONLCR, "ONLCR"},
        {&termios::c_oflag, OCRNL, "OCRNL"},   {&termios::c_lflag, ECHO, "ECHO"},
        {&termios::c_lflag, ICANON, "ICANON"}, {&termios::c_lflag, ISIG, "ISIG"},
        {&termios::c_lflag, IEXTEN, "IEXTEN"}, {&termios::c_cflag, PARENB, "PARENB"},
        {&termios::c_cflag, CSTOPB, "CSTOPB"}, {&termios::c_cflag, CRTSCTS, "CRTSCTS"},
        {&termios::c_cflag, CREAD, "CREAD"},
    };
    return all;
}

void add(std::string* text, const std::string& part) {
    if (!text->empty()) *text += ", ";
    *text += part;
}

// "A B turned on" for the flags that went from off to on (or the other way).
std::string turned(const termios& given, const termios& now, bool on) {
    std::string names;
    for (const Flag& flag : flags()) {
        const bool was = (given.*flag.field & flag.bit) != 0;
        const bool is = (now.*flag.field & flag.bit) != 0;
        if (was != is && is == on) names += std::string(names.empty() ? "" : " ") + flag.name;
    }
    return names.empty() ? "" : names + (on ? " turned on" : " turned off");
}

}  // namespace

std::string settings_difference(const termios& given, const termios& now) {
    std::string text;
    const std::string on = turned(given, now, true);
    const std::string off = turned(given, now, false);
    if (!on.empty()) add(&text, on);
    if (!off.empty()) add(&text, off);
    if ((given.c_cflag & CSIZE) != (now.c_cflag & CSIZE)) add(&text, "character size changed");
    if (cfgetospeed(&given) != cfgetospeed(&now) || cfgetispeed(&given) != cfgetispeed(&now)) add(&text, "speed changed");
    if (given.c_cc[VMIN] != now.c_cc[VMIN] || given.c_cc[VTIME] != now.c_cc[VTIME]) add(&text, "VMIN or VTIME changed");
    return text;
}
