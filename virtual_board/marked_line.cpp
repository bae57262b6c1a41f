// Decoding a line read with PARMRK, one byte at a time.
#include "virtual_board/marked_line.h"

MarkedLine::Item MarkedLine::feed(uint8_t raw, uint8_t* byte) {
    switch (marked_) {
        case 0:
            if (raw == 0xFF) {
                marked_ = 1;
                return Item::none;
            }
            *byte = raw;
            return Item::byte;
        case 1:
            if (raw == 0x00) {
                marked_ = 2;
                return Item::none;
            }
            marked_ = 0;
            *byte = raw;  // FF FF: an escaped FF
            return Item::byte;
        default:
            marked_ = 0;
            return raw == 0x00 ? Item::line_break : Item::none;
    }
}
