// The host's side of the simulated line: frames, breaks and the receiver, over the design's clock.
#include "virtual_board/simulation/board_simulation.h"

#include <algorithm>
#include <cmath>

// Sending and receiving share one clock count: hold turns host bit times into a clock to reach,
// and run_to steps the model there, handing tx to decode_tx after each rising edge. That calls
// take_sample when a sample is due, so bytes also arrive while others are being sent.
BoardSimulation::BoardSimulation(int clocks_per_bit) : clocks_per_bit_(clocks_per_bit), host_bit_(clocks_per_bit) {}

void BoardSimulation::set_host_bit_time(double factor) { host_bit_ = factor * clocks_per_bit_; }

void BoardSimulation::hold(bool level, double bits) {
    // The fraction is kept so that rounding does not add up: ten bits of 3.09 clocks end at clock
    // 31, not 30. The max starts from now when the clock has run past the host's line.
    host_time_ = std::max(host_time_, static_cast<double>(clocks_)) + bits * host_bit_;
    run_to(static_cast<uint64_t>(std::llround(host_time_)), level);
}

bool BoardSimulation::send_byte(uint8_t byte, int stop_bit, long max_wait_bits) {
    const uint64_t give_up = clocks_ + static_cast<uint64_t>(max_wait_bits) * static_cast<uint64_t>(clocks_per_bit_);
    while (cts_n()) {
        if (clocks_ >= give_up) return false;
        run_to(clocks_ + 1, true);
    }
    host_time_ = static_cast<double>(clocks_);
    hold(false, 1);  // the start bit
    for (int bit = 0; bit < 8; ++bit) hold(((byte >> bit) & 1) != 0, 1);
    hold(stop_bit != 0, 1);
    return true;
}

void BoardSimulation::send_break(long bit_times) {
    hold(false, static_cast<double>(bit_times));
    hold(true, 2);  // the line rises, as it does between a host's break and its next byte
}

void BoardSimulation::idle(long bit_times) { hold(true, static_cast<double>(bit_times)); }

void BoardSimulation::glitch(double bit_times) {
    host_time_ = static_cast<double>(clocks_);
    // Rounded to whole clocks: at 3 clocks per bit, 0.3 of a bit is one low clock, 0.1 is none.
    hold(false, bit_times);
    hold(true, 1);
}

void BoardSimulation::wait_for_bytes(size_t count, long quiet_bits) {
    const uint64_t quiet = static_cast<uint64_t>(quiet_bits) * static_cast<uint64_t>(clocks_per_bit_);
    const uint64_t step = static_cast<uint64_t>(clocks_per_bit_);
    const uint64_t start = clocks_;
    // Quiet counts from this call at the earliest, so older silence does not end the wait; a frame
    // under way holds it open even through equal bits.
    while (received_.size() < count && (receiving_ || clocks_ - std::max(last_tx_activity_, start) < quiet)) {
        run_to(clocks_ + step, true);
    }
    host_time_ = static_cast<double>(clocks_);
}

std::vector<uint8_t> BoardSimulation::take_received() {
    std::vector<uint8_t> bytes;
    bytes.swap(received_);
    return bytes;
}

void BoardSimulation::take_sample(bool level) {
    if (bits_taken_ == 0 && level) {
        receiving_ = false;  // no start bit after all: a glitch
        return;
    }
    // Sample 0 is the start bit, so sample 1 fills bit 0 and sample 8 bit 7.
    if (bits_taken_ >= 1 && bits_taken_ <= 8) frame_ |= static_cast<unsigned>(level) << (bits_taken_ - 1);
    if (bits_taken_ == 9) {
        if (level) {
            received_.push_back(static_cast<uint8_t>(frame_));
        } else {
            ++framing_errors_;
        }
        receiving_ = false;
        return;
    }
    ++bits_taken_;
    // Measured from the frame's start, so one late sample does not delay the next.
    next_sample_ = frame_start_ + (bits_taken_ + 0.5) * host_bit_;
}
