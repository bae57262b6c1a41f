// +locate +trace against a traced virtual board: the place each finding names in the board's trace, read back
// from its FST, holds the byte found, in the exchange the run says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/program_run.h"
#include "support/scratch.h"
#include "support/test_data.h"
#include "support/vcd_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A place a finding names: data byte `at` of the run's exchange `exchange`, where data_bytes becomes `count`.
struct NamedPlace {
    std::string crc;
    long byte = 0;
    long at = 0;
    long exchange = 0;
    long count = 0;
};

std::vector<NamedPlace> named_places(const std::string& errors) {
    const std::regex line("byte ([0-9,]+) of the (CRC32|CRC16) went to the board as data byte ([0-9,]+) of the run's "
                          "exchange ([0-9]+): in the board's trace, where TOP.crc_board.counts.exchange is ([0-9]+) "
                          "and data_bytes becomes ([0-9]+) \\(decimal; the board's count matches where it served "
                          "this run alone\\)\n");
    const auto number = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        return std::stol(text);
    };
    std::vector<NamedPlace> places;
    for (auto m = std::sregex_iterator(errors.begin(), errors.end(), line); m != std::sregex_iterator(); ++m) {
        EXPECT_EQ((*m)[4], (*m)[5]);
        places.push_back({(*m)[2], number((*m)[1]), number((*m)[3]), number((*m)[4]), number((*m)[6])});
    }
    return places;
}

// What the board's trace shows at each data byte of each exchange: the byte its receiver held when data_bytes
// became that byte's count, the polynomial the header gave, and each exchange's last count.
struct TracedBytes {
    std::map<std::pair<long, long>, long> received;  // (exchange, data_bytes) -> rx_data
    std::map<long, long> poly;                       // exchange -> poly, as it stood at its first data byte
    std::map<long, long> last_count;                 // exchange -> its highest data_bytes
};

// Streams fst2vcd's text of the trace (too large to keep: every clock of every exchange) through the counters.
TracedBytes read_trace(const std::string& fst) {
    TracedBytes traced;
    std::map<std::string, std::string> signal_of;  // VCD code -> whole name
    const std::set<std::string> watched{"TOP.crc_board.counts.exchange", "TOP.crc_board.counts.data_bytes",
                                        "TOP.crc_board.rx_data", "TOP.crc_board.poly"};
    std::map<std::string, long> now;  // each watched signal by its whole name -> its value
    VcdEvents events;
    events.signal = [&](const std::string& code, const std::string& whole, const std::string&, const std::string&) {
        signal_of.emplace(code, whole);
    };
    events.change = [&](const std::string& code, const std::string& value) {
        if (value == "x" || value == "z") return;  // a bit not yet known keeps the value it had
        const auto found = signal_of.find(code);
        if (found == signal_of.end() || watched.count(found->second) == 0) return;
        const long number = value.find_first_not_of("01") == std::string::npos ? std::stol(value, nullptr, 2) : -1;
        now[found->second] = number;
        if (found->second != "TOP.crc_board.counts.data_bytes" || number <= 0) return;
        const long exchange = now["TOP.crc_board.counts.exchange"];
        traced.received[{exchange, number}] = now["TOP.crc_board.rx_data"];
        if (number == 1) traced.poly[exchange] = now["TOP.crc_board.poly"];
        traced.last_count[exchange] = number;
    };
    read_vcd_from(std::string(FST2VCD_EXECUTABLE) + " -f '" + fst + "' 2>/dev/null", events);
    return traced;
}

// The data bytes of each exchange the board logged, in order, from 1.
std::map<long, long> logged_lengths(const std::string& log) {
    std::map<long, long> lengths;
    const std::regex line(", ([0-9]+) data bytes, result");
    long exchange = 0;
    for (auto m = std::sregex_iterator(log.begin(), log.end(), line); m != std::sregex_iterator(); ++m) {
        lengths[++exchange] = std::stol((*m)[1]);
    }
    return lengths;
}

// A bit flipped at the line in data byte 3000 of every exchange: the gateware receives it so, and the place each
// finding names in the board's trace holds that byte as received, the byte before it as sent, in an exchange of
// the finding's polynomial that the board's own log counts the same way.
TEST(LocateBoardTraced, EachFindingNamesThePlaceInTheBoardsTraceThatHoldsTheByte) {
    constexpr long flipped = 3000;
    ScratchDir dir;
    const Bytes data = random_bytes(51200, 31);
    dir.write("rand10mb.bin", data);
    const std::string fst = dir.file("board.fst");
    RunResult run;
    std::string log;
    {
        BoardProcess board(dir.file("board"), {"--fault=flip-at=" + std::to_string(flipped), "--trace=" + fst});
        run = run_on_the_board(dir, SIM_CRC32_BINARY " +locate +trace");
        log = board.log();
        EXPECT_EQ(board.stop(), 0) << board.log();
    }
    EXPECT_EQ(run.status, 2) << run.errors;
    const std::vector<NamedPlace> places = named_places(run.errors);
    ASSERT_EQ(places.size(), 2u) << run.errors;
    EXPECT_EQ(places[0].crc, "CRC32");
    EXPECT_EQ(places[1].crc, "CRC16");

    // The save file beside the trace opens it from anywhere, the counters in view.
    const std::string view = text_of_file(dir.file("board.gtkw"));
    EXPECT_NE(view.find("\n[dumpfile] \"" + fst + "\"\n"), std::string::npos) << view;
    EXPECT_NE(view.find("TOP.crc_board.counts.exchange[31:0]\n"), std::string::npos) << view;
    EXPECT_NE(view.find("TOP.crc_board.counts.data_bytes[31:0]\n"), std::string::npos) << view;

    const TracedBytes traced = read_trace(fst);
    const std::map<long, long> lengths = logged_lengths(log);
    ASSERT_FALSE(traced.last_count.empty()) << "no counts read from " << fst;
    // The trace counts every exchange the board logged, with as many data bytes.
    EXPECT_EQ(traced.last_count, lengths);
    const std::map<std::string, long> poly{{"CRC32", 0x04C11DB7}, {"CRC16", 0x10210000}};
    for (const NamedPlace& place : places) {
        SCOPED_TRACE(place.crc);
        EXPECT_EQ(place.byte, flipped);
        EXPECT_EQ(place.count, place.at + 1);
        const auto at = [&](long count) {
            const auto found = traced.received.find({place.exchange, count});
            return found == traced.received.end() ? -1L : found->second;
        };
        EXPECT_EQ(at(place.count), data[static_cast<size_t>(place.byte)] ^ 0x01);
        EXPECT_EQ(at(place.count - 1), data[static_cast<size_t>(place.byte) - 1]);
        const auto exchange_poly = traced.poly.find(place.exchange);
        ASSERT_NE(exchange_poly, traced.poly.end());
        EXPECT_EQ(exchange_poly->second, poly.at(place.crc));
    }
}

}  // namespace
