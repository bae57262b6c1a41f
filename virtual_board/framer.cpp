// Framing of the exchanges: the header between breaks, and the data going into the engine as they come.
#include "framer.h"

bool Framer::add(uint8_t byte) {
    if (header_bytes_ < wire_header_size) {
        header_[header_bytes_++] = byte;
        if (header_bytes_ < wire_header_size) return false;
        engine_.start(header_poly(header_), header_init(header_));
        return true;
    }
    engine_.feed(byte);
    ++data_count_;
    return false;
}

std::optional<Exchange> Framer::end(size_t* dropped) {
    std::optional<Exchange> exchange;
    *dropped = 0;
    if (header_bytes_ == wire_header_size) {
        exchange = Exchange{header_, data_count_, engine_.crc()};
    } else {
        *dropped = header_bytes_;
    }
    header_bytes_ = 0;
    data_count_ = 0;
    return exchange;
}
