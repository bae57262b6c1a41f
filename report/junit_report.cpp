// The JUnit XML report: the cases of the pairs that must agree, each with its outcome and its time, in the shape
// that both Jenkins' and Ant's schemas of the format accept.
#include "report/junit_report.h"

#include <cstdio>
#include <ctime>

#include "platform/data_file.h"
#include "platform/host_name.h"
#include "report/verdict.h"

namespace {

std::string seconds_text(double seconds) {
    char text[32];
    snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// When the run started, in UTC, as both schemas take it: "2027-01-03T21:25:41", no zone.
std::string timestamp_of(std::time_t when) {
    const std::tm* utc = std::gmtime(&when);
    char text[32] = "1970-01-01T00:00:00";
    if (utc != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", utc);
    return text;
}

// The code point of the UTF-8 character at at, and how many bytes it takes; 0 where the bytes form none that XML
// can hold: a cut or overlong sequence, a surrogate, a code point past U+10FFFF, U+FFFE or U+FFFF, a control
// character other than tab and newline, or DEL.
size_t xml_character(const std::string& text, size_t at) {
    const unsigned char first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) return (first >= 0x20 && first != 0x7F) || first == '\t' || first == '\n' ? 1 : 0;
    const size_t length = (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    uint32_t code = first & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next >> 6) != 0x2) return 0;
        code = code << 6 | (next & 0x3Fu);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF) return 0;
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

std::string element(const char* name, const std::string& message, const std::string& type, const std::string& body) {
    return std::string("      <") + name + " message=\"" + xml_escaped(message) + "\" type=\"" + type + "\">" +
           xml_escaped(body) + "</" + name + ">\n";
}

// An element of text, empty where there is none.
std::string text_element(const char* name, const std::string& text) {
    if (text.empty()) return std::string("    <") + name + "/>\n";
    return std::string("    <") + name + ">" + xml_escaped(text) + "</" + name + ">\n";
}

// "CRC32: FPGA and reference"; a further set with its number as well, as a set may be named twice.
std::string case_name(const Computation& set, Stage stage) {
    std::string name = set.id < static_cast<int>(run_computations().size())
                           ? set.name
                           : "set " + std::to_string(set.id + 1) + ", " + set.label();
    return name + ": " + stage_name(stage) + " and reference";
}

}  // namespace

std::string xml_escaped(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = xml_character(text, at);
        if (length == 0) {
            out += '?';
            ++at;
            continue;
        }
        switch (text[at]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

namespace {

std::string findings_of(const RunRecord& record, Stage stage, int set) {
    std::string text;
    for (const RunRecord::Finding& finding : record.findings()) {
        if (finding.stage == stage && finding.set == set) text += "\n+locate: " + finding.words;
    }
    return text;
}

bool is_case(const Verdict& verdict, Stage stage, const Computation& set) {
    // The model's pair on a short data file differs by design and is compared nowhere: not a case (Ant's schema has
    // no skipped case), and the report's standard output says why.
    if (stage != Stage::model || verdict.model_compared()) return true;
    const RunRecord::Computed& own = verdict.record().at(stage, set.id);
    const RunRecord::Computed& reference = verdict.record().at(Stage::reference, set.id);
    return !own.made || !reference.made || !own.outcome.produced || !reference.outcome.produced;
}

std::string test_case(const Verdict& verdict, Stage stage, const Computation& set, const std::string& unmade,
                      int* failures, int* errors) {
    const RunRecord::Computed& own = verdict.record().at(stage, set.id);
    const RunRecord::Computed& reference = verdict.record().at(Stage::reference, set.id);
    std::string text = "    <testcase classname=\"sim_crc32." + xml_escaped(set.name) + "\" name=\"" +
                       xml_escaped(case_name(set, stage)) + "\" time=\"" +
                       seconds_text(own.seconds + reference.seconds) + "\"";
    std::string inside;
    if (!own.made || !reference.made) {
        ++*errors;
        inside = element("error", "not computed", "not computed", unmade);
    } else if (!reference.outcome.produced || !own.outcome.produced) {
        ++*errors;
        const RunRecord::Computed& failed = reference.outcome.produced ? own : reference;
        std::string causes = failed.outcome.cause.text;
        if (!reference.outcome.produced && !own.outcome.produced) {
            causes = std::string("reference: ") + reference.outcome.failure_text() + "; " + stage_name(stage) +
                     ": " + own.outcome.failure_text();
        }
        inside = element("error", failed.outcome.failure_name(), "no result", causes);
    } else {
        const std::string words = verdict.difference_words(stage, set.id);
        if (!words.empty()) {
            ++*failures;
            inside = element("failure", words, "mismatch", words + findings_of(verdict.record(), stage, set.id));
        }
    }
    return inside.empty() ? text + "/>\n" : text + ">\n" + inside + "    </testcase>\n";
}

}  // namespace

std::string JunitReport::xml(const RunRecord& record, const std::string& unmade) const {
    const Verdict verdict(record);
    int failures = 0;
    int errors = 0;
    int tests = 0;
    std::string cases;
    for (const Computation& set : record.sets()) {
        for (const Stage stage : {Stage::model, Stage::fpga}) {
            if (!is_case(verdict, stage, set)) continue;
            ++tests;
            cases += test_case(verdict, stage, set, unmade, &failures, &errors);
        }
    }
    std::string findings;
    for (const RunRecord::Finding& finding : record.findings()) findings += finding.words + "\n";
    const std::string counts = "tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
                               "\" errors=\"" + std::to_string(errors) + "\" time=\"" +
                               seconds_text(record.seconds_so_far()) + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           // Ant's schema gives <testsuites> no attributes; the counts are the suite's.
           "<testsuites>\n"
           "  <testsuite name=\"sim_crc32\" package=\"sim_crc32\" id=\"0\" timestamp=\"" +
           timestamp_of(record.started_at()) + "\" hostname=\"" + xml_escaped(host_name()) + "\" " + counts + ">\n"
           "    <properties>\n"
           "      <property name=\"data_file\" value=\"" + xml_escaped(data_file_path()) + "\"/>\n"
           "      <property name=\"parameter_sets\" value=\"" + std::to_string(record.sets().size()) + "\"/>\n"
           "    </properties>\n" +
           cases +
           text_element("system-out", unmade.empty() ? "" : unmade + "\n") +
           text_element("system-err", findings) +
           "  </testsuite>\n"
           "</testsuites>\n";
}
