// The board's gateware (the verilated crc_board) clocked behind a serial line, one bit at a time.
#ifndef VIRTUAL_BOARD_SIMULATION_BOARD_SIMULATION_H_
#define VIRTUAL_BOARD_SIMULATION_BOARD_SIMULATION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The host side of the line as the simulation plays it: bytes go onto rx as UART frames (8 data bits least
// significant first, no parity, one stop bit) at the host's bit rate, breaks hold rx low, and a receiver at the
// host's rate decodes tx into bytes. Every step clocks the design; nothing is skipped.
class BoardSimulation {
  public:
    // The settings of CLKS_PER_BIT that the build verilated the design with.
    static const std::vector<int>& settings();
    // The design at clocks_per_bit (null when it is not one of the settings); with trace_path, an FST waveform
    // of every clock goes there.
    static std::unique_ptr<BoardSimulation> make(int clocks_per_bit, const std::string& trace_path = "");

    virtual ~BoardSimulation() = default;
    BoardSimulation(const BoardSimulation&) = delete;
    BoardSimulation& operator=(const BoardSimulation&) = delete;

    int clocks_per_bit() const { return clocks_per_bit_; }
    uint64_t clocks() const { return clocks_; }

    // The host's bit time as a multiple of the board's: 1.03 plays a host 3 % slow, 0.97 one 3 % fast.
    void set_host_bit_time(double factor);
    // Drives rts_n: a host that takes bytes lets the board send.
    void set_host_ready(bool ready) { host_ready_ = ready; }

    // Sends one byte, first waiting (as a host with RTS/CTS handshake does) while the board holds cts_n high,
    // for at most max_wait_bits bit times. A stop bit of 0 sends the frame with a framing error. False when the
    // board never let the byte go.
    bool send_byte(uint8_t byte, int stop_bit = 1, long max_wait_bits = 1000);
    // rx low for bit_times (a break when at least 20), then high again for 2 bit times.
    void send_break(long bit_times);
    // rx high for bit_times.
    void idle(long bit_times);
    // rx low for a fraction of a bit time, then high again: noise that a receiver must not take for a start bit.
    void glitch(double bit_times);
    // Keeps rx high until count bytes have come from tx, or the line has been quiet for quiet_bits bit times.
    void wait_for_bytes(size_t count, long quiet_bits);

    // The bytes decoded from tx so far, taken out; and the frames decoded with a stop bit of 0.
    std::vector<uint8_t> take_received();
    uint64_t framing_errors() const { return framing_errors_; }
    bool cts() const { return !cts_n(); }

  protected:
    explicit BoardSimulation(int clocks_per_bit);

    // Clocks the design with rx as given until clocks() reaches until, decoding tx after every rising edge.
    virtual void run_to(uint64_t until, bool rx) = 0;
    virtual bool cts_n() const = 0;
    bool rts_n() const { return !host_ready_; }

    // The host's receiver, given tx as the latest rising edge left it.
    void decode_tx(bool level) {
        ++clocks_;
        if (receiving_) {
            if (static_cast<double>(clocks_) >= next_sample_) take_sample(level);
        } else if (tx_last_ && !level) {
            receiving_ = true;
            frame_start_ = static_cast<double>(clocks_) - 0.5;  // the edge came within the last clock
            bits_taken_ = 0;
            frame_ = 0;
            next_sample_ = frame_start_ + 0.5 * host_bit_;
        }
        if (level != tx_last_) last_tx_activity_ = clocks_;
        tx_last_ = level;
    }

  private:
    void take_sample(bool level);
    // Holds rx at level until the host's line has moved on by bits bit times.
    void hold(bool level, double bits);

    const int clocks_per_bit_;
    uint64_t clocks_ = 0;
    double host_bit_ = 0;  // the host's bit time in board clocks
    double host_time_ = 0;  // where the host's line stands, in board clocks
    bool host_ready_ = true;

    // The host's receiver: where the start bit's falling edge was, and when the next bit is sampled.
    bool receiving_ = false;
    bool tx_last_ = true;
    double frame_start_ = 0;
    double next_sample_ = 0;
    int bits_taken_ = 0;
    unsigned frame_ = 0;
    std::vector<uint8_t> received_;
    uint64_t framing_errors_ = 0;
    uint64_t last_tx_activity_ = 0;
};

#endif  // VIRTUAL_BOARD_SIMULATION_BOARD_SIMULATION_H_
