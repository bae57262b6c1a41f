// The JUnit XML report: the cases of the pairs that must agree, each with its outcome and its time.
#include "report/junit_report.h"

#include <cstdio>

namespace {

double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string seconds_text(double seconds) {
    char text[32];
    snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}


// How many bytes from at form one UTF-8 character; 0 where they form none.
size_t utf8_length(const std::string& text, size_t at) {
    const unsigned char first = static_cast<unsigned char>(text[at]);
    size_t length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) >> 6) != 0x2) return 0;
    }
    return length;
}

std::string element(const char* name, const std::string& message, const std::string& type, const std::string& body) {
    return std::string("      <") + name + " message=\"" + xml_escaped(message) + "\" type=\"" + type + "\">" +
           xml_escaped(body) + "</" + name + ">\n";
}

}  // namespace

std::string xml_escaped(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t length = utf8_length(text, at);
        if (length == 0 || (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            out += '?';
            ++at;
            continue;
        }
        switch (c) {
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

JunitReport::JunitReport() : started_(std::chrono::steady_clock::now()), last_(started_) {}

void JunitReport::computed(Stage stage, int set, const CrcOutcome& outcome) {
    const auto now = std::chrono::steady_clock::now();
    const size_t index = static_cast<size_t>(set);
    if (made_.size() <= index) made_.resize(index + 1);
    made_[index][static_cast<int>(stage)] = Made{true, outcome, seconds_between(last_, now)};
    last_ = now;
}

std::string JunitReport::test_case(const Verdict& verdict, Stage stage, const Computation& set,
                                   const std::string& unmade, int* failures, int* errors, int* skipped) const {
    const Made own = at(stage, set.id);
    const Made reference = at(Stage::reference, set.id);
    std::string text = "    <testcase classname=\"sim_crc32." + xml_escaped(set.name) + "\" name=\"" +
                       stage_name(stage) + " and reference\" time=\"" +
                       seconds_text(own.seconds + reference.seconds) + "\"";
    std::string inside;
    if (!own.made || !reference.made) {
        ++*errors;
        inside = element("error", "not computed", "not computed", unmade);
    } else if (!reference.outcome.produced || !own.outcome.produced) {
        ++*errors;
        const Made& failed = reference.outcome.produced ? own : reference;
        std::string causes = failed.outcome.cause.text;
        if (!reference.outcome.produced && !own.outcome.produced) {
            causes = std::string("reference: ") + reference.outcome.failure_text() + "; " + stage_name(stage) +
                     ": " + own.outcome.failure_text();
        }
        inside = element("error", failed.outcome.failure_name(), "no result", causes);
    } else if (stage == Stage::model && !verdict.model_compared()) {
        ++*skipped;
        inside = "      <skipped message=\"" + xml_escaped(verdict.model_by_design()) + "\"/>\n";
    } else {
        const std::string words = verdict.difference_words(stage, set.id);
        if (!words.empty()) {
            ++*failures;
            inside = element("failure", words, "mismatch", words);
        }
    }
    return inside.empty() ? text + "/>\n" : text + ">\n" + inside + "    </testcase>\n";
}

std::string JunitReport::xml(const Verdict& verdict, const std::string& unmade) const {
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    std::string cases;
    for (const Computation& set : verdict.sets()) {
        for (const Stage stage : {Stage::model, Stage::fpga}) {
            cases += test_case(verdict, stage, set, unmade, &failures, &errors, &skipped);
        }
    }
    const std::string counts = "tests=\"" + std::to_string(2 * verdict.sets().size()) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
                               std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) + "\" time=\"" +
                               seconds_text(seconds_between(started_, std::chrono::steady_clock::now())) + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<testsuites name=\"sim_crc32\" " + counts + ">\n"
           "  <testsuite name=\"sim_crc32\" " + counts + ">\n" +
           cases +
           "  </testsuite>\n"
           "</testsuites>\n";
}
