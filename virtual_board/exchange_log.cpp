// Following the exchanges on the line for the board's log.
#include "virtual_board/exchange_log.h"

bool ExchangeLog::add(uint8_t byte) {
    if (header_bytes_ < wire_header_size) {
        header_[header_bytes_++] = byte;
        return header_bytes_ == wire_header_size;
    }
    ++data_count_;
    return false;
}

std::optional<Exchange> ExchangeLog::end(size_t* dropped) {
    std::optional<Exchange> exchange;
    *dropped = 0;
    if (header_bytes_ == wire_header_size) {
        exchange = Exchange{header_, data_count_};
    } else {
        *dropped = header_bytes_;
    }
    header_bytes_ = 0;
    data_count_ = 0;
    return exchange;
}
