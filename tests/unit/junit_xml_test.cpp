// The JUnit report's text: what any path or cause becomes inside it, and a pair that differs in the hidden half.
#include <gtest/gtest.h>

#include <string>

#include "report/junit_report.h"
#include "support/named_case.h"

namespace {

struct EscapeCase : NamedCase {
    const char* text;
    const char* escaped;
};

class XmlEscaped : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscaped, GivesWellFormedText) { EXPECT_EQ(xml_escaped(GetParam().text), GetParam().escaped); }

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEscaped,
    ::testing::Values(EscapeCase{{"markup"}, "a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
                      EscapeCase{{"apostrophe_kept"}, "the board's", "the board's"},
                      EscapeCase{{"control_characters"}, "a\x01" "b\x1b" "c\x7f", "a?b?c?"},
                      EscapeCase{{"tab_and_newline_kept"}, "a\tb\nc", "a\tb\nc"},
                      EscapeCase{{"utf8_kept"}, "\xc2\xb5s \xe2\x80\x94 \xf0\x9f\x98\x80",
                                 "\xc2\xb5s \xe2\x80\x94 \xf0\x9f\x98\x80"},
                      EscapeCase{{"lone_continuation_byte"}, "a\x80z", "a?z"},
                      EscapeCase{{"cut_sequence_at_the_end"}, "a\xe2\x80", "a??"},
                      EscapeCase{{"latin1_path"}, "/tmp/caf\xe9", "/tmp/caf?"},
                      // What XML cannot hold, each byte as '?': an overlong '/', a surrogate, U+FFFE, U+FFFF,
                      // U+110000 and the lead bytes that never begin a character.
                      EscapeCase{{"overlong_form"}, "a\xc0\xafz", "a??z"},
                      EscapeCase{{"overlong_three_bytes"}, "a\xe0\x80\xafz", "a???z"},
                      EscapeCase{{"surrogate"}, "a\xed\xa0\x80z", "a???z"},
                      EscapeCase{{"not_a_character_fffe"}, "a\xef\xbf\xbez", "a???z"},
                      EscapeCase{{"not_a_character_ffff"}, "a\xef\xbf\xbfz", "a???z"},
                      EscapeCase{{"past_10ffff"}, "a\xf4\x90\x80\x80z", "a????z"},
                      EscapeCase{{"lead_bytes_past_f4"}, "a\xf8\x88\x80\x80\x80z", "a?????z"},
                      EscapeCase{{"last_code_point_kept"}, "a\xf4\x8f\xbf\xbfz", "a\xf4\x8f\xbf\xbfz"},
                      EscapeCase{{"private_use_kept"}, "a\xee\x80\x80z", "a\xee\x80\x80z"}),
    case_name<EscapeCase>);

// The CRC-16's reports agree while the lower halves differ: the failure names the whole registers, as the verdict.
TEST(JunitXml, HiddenHalfDifferenceFailsWithTheRegisters) {
    RunRecord record;
    record.model_covered(51200);
    JunitReport report;
    const CrcOutcome whole = CrcOutcome::result(51200);
    for (const Stage stage : {Stage::model, Stage::reference}) {
        record.computed(stage, Crc::crc32, whole, 0x12345678u);
        record.computed(stage, Crc::crc16, whole, 0x05180000u);
    }
    record.computed(Stage::fpga, Crc::crc32, whole, 0x12345678u);
    record.computed(Stage::fpga, Crc::crc16, whole, 0x05180001u);
    const std::string xml = report.xml(record, "");
    EXPECT_NE(xml.find("tests=\"4\" failures=\"1\" errors=\"0\" time="), std::string::npos) << xml;
    EXPECT_NE(xml.find("<testcase classname=\"sim_crc32.CRC16\" name=\"CRC16: FPGA and reference\""),
              std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"the FPGA stage's CRC16 register 05180001 differs from the "
                       "reference's 05180000\" type=\"mismatch\">"),
              std::string::npos)
        << xml;
}

}  // namespace
