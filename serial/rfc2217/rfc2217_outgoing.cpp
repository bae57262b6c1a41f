// The client's queue of bytes for the network line.
#include "serial/rfc2217/rfc2217_outgoing.h"

#include "serial/rfc2217/rfc2217_encoder.h"

void Rfc2217Outgoing::add_data(uint8_t byte) {
    if (segments_.empty() || !segments_.back().data) segments_.push_back({true, {}, 0});
    std::string& bytes = segments_.back().bytes;
    const size_t before = bytes.size();
    append_telnet_data(bytes, byte);
    size_ += bytes.size() - before;
    data_size_ += bytes.size() - before;
}

void Rfc2217Outgoing::add_control(const std::string& bytes) {
    if (bytes.empty()) return;
    if (segments_.empty() || segments_.back().data) segments_.push_back({false, {}, 0});
    segments_.back().bytes += bytes;
    size_ += bytes.size();
}

const char* Rfc2217Outgoing::next(bool data_suspended, size_t* count) const {
    *count = 0;
    if (segments_.empty()) return nullptr;
    const Segment& front = segments_.front();
    if (front.data && data_suspended) return nullptr;
    *count = front.bytes.size() - front.sent;
    return front.bytes.data() + front.sent;
}

void Rfc2217Outgoing::sent(size_t count) {
    Segment& front = segments_.front();
    front.sent += count;
    size_ -= count;
    if (front.data) data_size_ -= count;
    if (front.sent == front.bytes.size()) segments_.pop_front();
}
