// What the client puts on the network line: Telnet framing of data and commands, and the order they go in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/rfc2217/rfc2217_encoder.h"
#include "serial/rfc2217/rfc2217_outgoing.h"
#include "serial/rfc2217/rfc2217_receiver.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Everything that may go now, as the connection would send it.
std::string send_all(Rfc2217Outgoing& outgoing, bool suspended) {
    std::string sent;
    size_t count = 0;
    while (const char* next = outgoing.next(suspended, &count)) {
        if (count == 0) break;
        sent.append(next, count);
        outgoing.sent(count);
    }
    return sent;
}

TEST(TelnetEncoding, EveryByteValueComesBackThroughTheReceiverUnchanged) {
    Bytes data;
    for (int i = 0; i < 256; ++i) data.push_back(static_cast<uint8_t>(i));
    for (int i = 0; i < 9; ++i) data.push_back(0xFF);  // a run of IAC, odd in length
    std::string wire;
    for (const uint8_t b : data) append_telnet_data(wire, b);
    EXPECT_EQ(wire.size(), data.size() + 1 + 9) << "each FF doubled, nothing else";

    Rfc2217Receiver receiver;
    receiver.receive(reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
    Bytes back(receiver.data_available());
    receiver.take_data(back.data(), back.size());
    EXPECT_EQ(back, data);
}

TEST(TelnetEncoding, CommandIsOneSubnegotiationWithIacInItsValueDoubled) {
    std::string wire;
    const uint8_t speed[] = {0x00, 0x01, 0xC2, 0xFF};
    append_com_port_command(wire, 1, speed, sizeof speed);
    EXPECT_EQ(bytes_of(wire), (Bytes{0xFF, 0xFA, 44, 0x01, 0x00, 0x01, 0xC2, 0xFF, 0xFF, 0xFF, 0xF0}));
}

TEST(OutgoingQueue, KeepsTheOrderOfDataAndCommands) {
    Rfc2217Outgoing outgoing;
    outgoing.add_data('a');
    outgoing.add_data(0xFF);
    outgoing.add_control("CMD");
    outgoing.add_data('b');
    EXPECT_EQ(outgoing.size(), 7u);
    EXPECT_EQ(outgoing.data_size(), 4u);
    EXPECT_EQ(send_all(outgoing, false), std::string("a\xFF\xFF") + "CMDb");
    EXPECT_TRUE(outgoing.empty());
}

TEST(OutgoingQueue, SuspendedDataHoldBackWhatComesAfterThemButNotWhatComesBefore) {
    Rfc2217Outgoing outgoing;
    outgoing.add_control("ANS");
    outgoing.add_data('x');
    outgoing.add_control("CMD");
    EXPECT_EQ(send_all(outgoing, true), "ANS");
    EXPECT_EQ(outgoing.data_size(), 1u);
    EXPECT_EQ(send_all(outgoing, false), "xCMD");
}

TEST(OutgoingQueue, PartSentSegmentGoesOnWhereItStopped) {
    Rfc2217Outgoing outgoing;
    for (const char c : std::string("hello")) outgoing.add_data(static_cast<uint8_t>(c));
    size_t count = 0;
    outgoing.next(false, &count);
    outgoing.sent(2);
    outgoing.add_data('!');
    EXPECT_EQ(outgoing.data_size(), 4u);
    EXPECT_EQ(send_all(outgoing, false), "llo!");
}

}  // namespace
