// Framing of the exchanges: header and data between breaks, and the marks of a line read with PARMRK.
#include "framer.h"

namespace {

uint32_t big_endian(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

bool Framer::add(uint8_t byte) {
    bytes_.push_back(byte);
    return bytes_.size() == 8;
}

std::optional<Frame> Framer::end(size_t* dropped) {
    std::optional<Frame> frame;
    *dropped = 0;
    if (bytes_.size() >= 8) {
        frame.emplace();
        for (int i = 0; i < 8; ++i) frame->header[i] = bytes_[i];
        frame->poly = big_endian(bytes_.data());
        frame->init = big_endian(bytes_.data() + 4);
        frame->data.assign(bytes_.begin() + 8, bytes_.end());
    } else {
        *dropped = bytes_.size();
    }
    bytes_.clear();
    return frame;
}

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
