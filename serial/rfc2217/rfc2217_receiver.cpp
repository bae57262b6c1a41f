// Telnet parsing, option negotiation and COM-PORT-OPTION replies on the bytes the server sends.
#include "serial/rfc2217/rfc2217_receiver.h"

#include <algorithm>

namespace {

using telnet::iac;

// The options we take on from the server, and those we agree to perform.
bool theirs_acceptable(uint8_t option) { return option == telnet::binary || option == telnet::suppress_go_ahead; }
bool ours_acceptable(uint8_t option) {
    return option == telnet::binary || option == telnet::suppress_go_ahead || option == telnet::com_port_option;
}

// The options without which the line cannot work, and how a cause names them.
const char* needed_name(bool ours, uint8_t option) {
    if (option == telnet::binary) return "BINARY";
    if (ours && option == telnet::com_port_option) return "COM-PORT-OPTION";
    return nullptr;
}

}  // namespace

void Rfc2217Receiver::request_options() {
    for (const uint8_t option : {telnet::binary, telnet::suppress_go_ahead, telnet::com_port_option}) {
        if (ours_[option] != Side::no) continue;
        ours_[option] = Side::asked;
        send(telnet::will, option);
    }
    for (const uint8_t option : {telnet::binary, telnet::suppress_go_ahead}) {
        if (theirs_[option] != Side::no) continue;
        theirs_[option] = Side::asked;
        send(telnet::do_, option);
    }
}

void Rfc2217Receiver::receive(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count && failure_.empty(); ++i) step(bytes[i]);
}

size_t Rfc2217Receiver::take_data(uint8_t* out, size_t count) {
    const size_t taken = std::min(count, data_count_);
    for (size_t i = 0; i < taken; ++i) out[i] = data_[(data_first_ + i) % data_capacity];
    data_first_ = (data_first_ + taken) % data_capacity;
    data_count_ -= taken;
    return taken;
}

std::string Rfc2217Receiver::take_outgoing() {
    std::string taken;
    taken.swap(outgoing_);
    return taken;
}

bool Rfc2217Receiver::options_agreed() const {
    return ours_[telnet::com_port_option] == Side::yes && ours_[telnet::binary] == Side::yes &&
           theirs_[telnet::binary] == Side::yes;
}

unsigned Rfc2217Receiver::replies(uint8_t command) const {
    return command <= rfc2217::last_command ? replies_[command] : 0;
}

uint32_t Rfc2217Receiver::last_reply_value(uint8_t command) const {
    return command <= rfc2217::last_command ? reply_values_[command] : 0;
}

void Rfc2217Receiver::step(uint8_t byte) {
    switch (state_) {
        case State::data:
            if (byte == iac) {
                state_ = State::command;
            } else {
                keep_data(byte);
            }
            break;
        case State::command:
            after_iac(byte);
            break;
        case State::option:
            negotiate(verb_, byte);
            state_ = State::data;
            break;
        case State::sub_option:
            sub_option_ = byte;
            sub_length_ = 0;
            sub_too_long_ = false;
            state_ = State::sub_body;
            break;
        case State::sub_body:
            if (byte == iac) {
                state_ = State::sub_body_iac;
                break;
            }
            keep_body(byte);
            break;
        case State::sub_body_iac:
            if (byte == telnet::se) {
                state_ = State::data;
                end_subnegotiation();
            } else if (byte == iac) {
                state_ = State::sub_body;
                keep_body(iac);
            } else {
                // A command where the subnegotiation should have ended: the subnegotiation is dropped unread
                // and the command taken as it stands.
                after_iac(byte);
            }
            break;
    }
}

void Rfc2217Receiver::after_iac(uint8_t byte) {
    state_ = State::data;
    switch (byte) {
        case iac:
            keep_data(iac);
            break;
        case telnet::will:
        case telnet::wont:
        case telnet::do_:
        case telnet::dont:
            verb_ = byte;
            state_ = State::option;
            break;
        case telnet::sb:
            state_ = State::sub_option;
            break;
        default:
            break;  // NOP, GA, DM, BREAK and the like mean nothing on this line, nor do unknown commands
    }
}

void Rfc2217Receiver::negotiate(uint8_t verb, uint8_t option) {
    switch (verb) {
        case telnet::will:
        case telnet::wont:
            hear(theirs_, option, verb == telnet::will, theirs_acceptable(option), telnet::do_, telnet::dont);
            break;
        default:
            hear(ours_, option, verb == telnet::do_, ours_acceptable(option), telnet::will, telnet::wont);
            break;
    }
}

// RFC 1143's rules for a side whose wishes never change: an answer only when the option changes state
// at the server's request, so that two sides can never loop.
void Rfc2217Receiver::hear(std::array<Side, 256>& side, uint8_t option, bool on, bool acceptable, uint8_t yes_verb,
                           uint8_t no_verb) {
    Side& state = side[option];
    if (on) {
        if (state == Side::yes) return;
        if (state == Side::asked) {
            state = Side::yes;
        } else if (acceptable) {
            state = Side::yes;
            send(yes_verb, option);
        } else {
            send(no_verb, option);
        }
        return;
    }
    if (state == Side::no) return;
    if (state == Side::yes) send(no_verb, option);
    state = Side::no;
    note_off(side, option);
}

void Rfc2217Receiver::note_off(const std::array<Side, 256>& side, uint8_t option) {
    const char* name = needed_name(&side == &ours_, option);
    if (name != nullptr && option_refused_ == nullptr) option_refused_ = name;
}

void Rfc2217Receiver::end_subnegotiation() {
    if (sub_option_ != telnet::com_port_option || sub_too_long_ || sub_length_ == 0) return;
    const uint8_t code = sub_body_[0];
    if (code == rfc2217::flowcontrol_suspend) suspended_ = true;
    if (code == rfc2217::flowcontrol_resume) suspended_ = false;
    // Replies to the commands the client sends; notices and the rest mean nothing to it.
    const int command = code - rfc2217::server_offset;
    if (!(command >= rfc2217::set_baudrate && command <= rfc2217::set_control) && command != rfc2217::purge_data) return;
    uint32_t value = 0;
    for (size_t i = 1; i < sub_length_ && i <= 4; ++i) value = value << 8 | sub_body_[i];
    ++replies_[command];
    reply_values_[command] = value;
    // Everything received before the server purged its buffer is older than the purge.
    if (command == rfc2217::purge_data) discard_data();
}

void Rfc2217Receiver::keep_body(uint8_t byte) {
    if (sub_length_ < body_capacity) {
        sub_body_[sub_length_++] = byte;
    } else {
        sub_too_long_ = true;
    }
}

void Rfc2217Receiver::keep_data(uint8_t byte) {
    if (data_count_ == data_capacity) {
        ++data_dropped_;
        return;
    }
    data_[(data_first_ + data_count_) % data_capacity] = byte;
    ++data_count_;
}

void Rfc2217Receiver::send(uint8_t verb, uint8_t option) {
    if (outgoing_.size() + 3 > outgoing_capacity) {
        failure_ = "the server floods the option negotiation";
        return;
    }
    outgoing_ += static_cast<char>(iac);
    outgoing_ += static_cast<char>(verb);
    outgoing_ += static_cast<char>(option);
}
