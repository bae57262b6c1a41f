// +locate's lines where the data file cannot be read when the search starts: each pair says so, none is searched.
#include <gtest/gtest.h>

#include <string>

#include "diagnosis/locate.h"
#include "report/verdict.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

// Every pair of both stages differs, over a whole data file as the model stage saw it.
RunRecord all_differ() {
    RunRecord record;
    record.model_covered(51200);
    const CrcOutcome whole = CrcOutcome::result(51200);
    for (const Crc crc : {Crc::crc32, Crc::crc16}) {
        record.computed(Stage::model, crc, whole, 0x11110000u);
        record.computed(Stage::reference, crc, whole, 0x22220000u);
        record.computed(Stage::fpga, crc, whole, 0x33330000u);
    }
    return record;
}

std::string located_with(const std::string& path) {
    testing::internal::CaptureStderr();
    const RunRecord record = all_differ();
    const Verdict verdict(record);
    const bool went_on = locate_partings(path.c_str(), verdict, verdict.sets_to_locate(), nullptr, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(went_on);
    return said;
}

std::string unread_lines(const std::string& cause) {
    std::string lines;
    for (const char* stage : {"model", "FPGA"}) {
        for (const char* crc : {"CRC32", "CRC16"}) {
            lines += std::string("sim_crc32: the ") + stage + " stage's " + crc +
                     " cannot be located: Can't open data file (" + cause + ")\n";
        }
    }
    return lines;
}

TEST(LocateUnreadData, AMissingFileIsSaidForEachPair) {
    ScratchDir dir;
    const std::string path = dir.file("rand10mb.bin");
    EXPECT_EQ(located_with(path), unread_lines(path + ": No such file or directory"));
}

TEST(LocateUnreadData, AReadThatFailsIsSaidForEachPair) {
    for (const UnreadableFile& file : unreadable_files) {
        EXPECT_EQ(located_with(file.path), unread_lines(std::string(file.path) + ": " + file.reason)) << file.name;
    }
}

}  // namespace
