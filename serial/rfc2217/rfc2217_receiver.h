// The receiving end of the network line's Telnet with RFC 2217: the server's bytes in, data and events out.
#ifndef SERIAL_RFC2217_RFC2217_RECEIVER_H_
#define SERIAL_RFC2217_RFC2217_RECEIVER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/rfc2217/rfc2217_codes.h"

// Fed what the server sends, in pieces of any size, it keeps the data bytes for reads, answers the server's
// option negotiation, and notes replies to commands and flow control. It does no I/O. Whatever the server
// sends, it holds a bounded amount of memory and takes a bounded time per byte.
class Rfc2217Receiver {
  public:
    // Data bytes kept for reads; further ones are dropped until some are taken, as a UART drops them.
    static constexpr size_t data_capacity = 4096;
    // The longest COM-PORT-OPTION body kept; a longer subnegotiation is ignored whole.
    static constexpr size_t body_capacity = 16;
    // Telnet bytes to send not yet taken; a server that makes us answer more than this is flooding.
    static constexpr size_t outgoing_capacity = 4096;

    // Asks for BINARY and SUPPRESS-GO-AHEAD both ways and offers COM-PORT-OPTION, into the outgoing bytes.
    void request_options();

    void receive(const uint8_t* bytes, size_t count);

    size_t data_available() const { return data_count_; }
    // Moves up to count data bytes, oldest first, to out; returns how many.
    size_t take_data(uint8_t* out, size_t count);
    void discard_data() {
        data_discarded_ += data_count_;
        data_count_ = 0;
    }
    size_t data_dropped() const { return data_dropped_; }
    // Data bytes thrown away unread so far, by discard_data or by the reply to PURGE-DATA.
    size_t data_discarded() const { return data_discarded_; }

    // Bytes that must go to the server, in order: our requests and answers to its negotiation.
    std::string take_outgoing();
    size_t outgoing_size() const { return outgoing_.size(); }

    // The options the line needs are on: COM-PORT-OPTION and BINARY from us, BINARY from the server.
    bool options_agreed() const;
    // The first needed option that the server refused or turned off, or nullptr.
    const char* option_refused() const { return option_refused_; }

    // Replies to a command (rfc2217::set_baudrate ... purge_data): how many came, and the last one's value
    // (its first four bytes, most significant first). A reply to PURGE-DATA drops the data received before it.
    unsigned replies(uint8_t command) const;
    uint32_t last_reply_value(uint8_t command) const;
    // Between FLOWCONTROL-SUSPEND and FLOWCONTROL-RESUME: no data may go to the server.
    bool suspended() const { return suspended_; }

    // Why nothing more is taken from the server (empty while all is well).
    const std::string& failure() const { return failure_; }

  private:
    enum class State { data, command, option, sub_option, sub_body, sub_body_iac };
    enum class Side : uint8_t { no, yes, asked };  // per option, RFC 1143 for a side that never turns one off

    void step(uint8_t byte);
    void after_iac(uint8_t byte);
    void negotiate(uint8_t verb, uint8_t option);
    void hear(std::array<Side, 256>& side, uint8_t option, bool on, bool acceptable, uint8_t yes_verb,
              uint8_t no_verb);
    void note_off(const std::array<Side, 256>& side, uint8_t option);
    void end_subnegotiation();
    void keep_body(uint8_t byte);
    void keep_data(uint8_t byte);
    void send(uint8_t verb, uint8_t option);

    State state_ = State::data;
    uint8_t verb_ = 0;

    uint8_t sub_option_ = 0;
    size_t sub_length_ = 0;
    bool sub_too_long_ = false;
    std::array<uint8_t, body_capacity> sub_body_{};

    std::array<Side, 256> ours_{};
    std::array<Side, 256> theirs_{};
    const char* option_refused_ = nullptr;

    std::array<unsigned, rfc2217::last_command + 1> replies_{};
    std::array<uint32_t, rfc2217::last_command + 1> reply_values_{};
    bool suspended_ = false;

    std::array<uint8_t, data_capacity> data_{};
    size_t data_first_ = 0;
    size_t data_count_ = 0;
    size_t data_dropped_ = 0;
    size_t data_discarded_ = 0;

    std::string outgoing_;
    std::string failure_;
};

#endif  // SERIAL_RFC2217_RFC2217_RECEIVER_H_
