// libFuzzer target: the network line's receiving end fed whatever a server might send, cut in pieces anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/rfc2217/rfc2217_receiver.h"

namespace {

// All that the receiver gave out over a run.
struct Trace {
    std::vector<uint8_t> data;
    std::string outgoing;
    std::vector<unsigned> replies;
    std::vector<uint32_t> values;
    bool agreed = false;
    std::string refused;
    bool suspended = false;
    size_t dropped = 0;
    std::string failure;

    bool operator==(const Trace& o) const {
        return data == o.data && outgoing == o.outgoing && replies == o.replies && values == o.values &&
               agreed == o.agreed && refused == o.refused && suspended == o.suspended && dropped == o.dropped &&
               failure == o.failure;
    }
};

void check(bool holds, const char* what) {
    if (holds) return;
    fprintf(stderr, "rfc2217_receiver_fuzzer: %s\n", what);
    abort();
}

// The bounds that hold whatever came.
void check_bounds(const Rfc2217Receiver& receiver) {
    check(receiver.data_available() <= Rfc2217Receiver::data_capacity, "data beyond capacity");
    check(receiver.outgoing_size() <= Rfc2217Receiver::outgoing_capacity, "answers beyond capacity");
}

// Feeds input in pieces whose sizes the settings choose, each piece at once or byte by byte, and after each
// piece takes the answers and as many data bytes as the settings say, as the connection would.
Trace run(const uint8_t* settings, const uint8_t* input, size_t size, bool byte_by_byte) {
    Rfc2217Receiver receiver;
    if (settings[0] & 1) receiver.request_options();
    Trace trace;
    uint32_t cut = settings[1] | 1u;
    size_t at = 0;
    while (at < size) {
        cut = cut * 1103515245u + 12345u;
        // Mostly short pieces, so that IAC falls on every boundary; now and then a long one.
        const size_t piece = (cut >> 16) % 8 == 0 ? (cut >> 8) % 4096 + 1 : (cut >> 16) % 7 + 1;
        const size_t end = at + piece < size ? at + piece : size;
        const bool failed_before = !receiver.failure().empty();
        const size_t data_before = receiver.data_available();
        if (byte_by_byte) {
            for (size_t i = at; i < end; ++i) receiver.receive(input + i, 1);
        } else {
            receiver.receive(input + at, end - at);
        }
        check_bounds(receiver);
        if (failed_before) check(receiver.data_available() == data_before, "bytes taken after a failure");
        at = end;

        trace.outgoing += receiver.take_outgoing();
        uint8_t taken[Rfc2217Receiver::data_capacity];
        const size_t wanted = settings[0] & 2 ? sizeof taken : (cut >> 4) % 16;
        const size_t n = receiver.take_data(taken, wanted);
        trace.data.insert(trace.data.end(), taken, taken + n);
        if (settings[0] & 4 && (cut & 0x300) == 0) receiver.discard_data();
    }
    for (uint8_t c = 0; c <= rfc2217::last_command; ++c) {
        trace.replies.push_back(receiver.replies(c));
        trace.values.push_back(receiver.last_reply_value(c));
    }
    trace.agreed = receiver.options_agreed();
    if (receiver.option_refused() != nullptr) trace.refused = receiver.option_refused();
    trace.suspended = receiver.suspended();
    trace.dropped = receiver.data_dropped();
    trace.failure = receiver.failure();
    return trace;
}

}  // namespace

// The first two bytes are settings (requests sent or not, how data are taken, where the pieces are cut); the
// rest is what the server sends. Fed in pieces or byte by byte, the receiver must give the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 2) return 0;
    const Trace whole = run(bytes, bytes + 2, size - 2, false);
    const Trace single = run(bytes, bytes + 2, size - 2, true);
    check(whole == single, "the result depends on where the bytes were cut");
    return 0;
}
