// The run's verdict: the FPGA stage against the reference always, the model against it on a whole data file.
#include "report/verdict.h"

#include <cstdio>

#include "crc/crc_parameters.h"

namespace {

// The stages held against the reference, in the order the verdict names them.
constexpr Stage compared_stages[] = {Stage::model, Stage::fpga};

// "the FPGA stage's CRC32 12345678 differs from the reference's 022CE588"; registers that show alike are
// named whole, so that the words never say that a value differs from itself.
std::string difference(Stage stage, const Computation& set, uint32_t value, uint32_t reference) {
    const std::string named = std::string("the ") + stage_name(stage) + " stage's " + set.label();
    if (shown_alike(set, value, reference)) {
        return named + " register " + register_shown(value) + " differs from the reference's " +
               register_shown(reference);
    }
    return named + " " + value_shown(set, value) + " differs from the reference's " + value_shown(set, reference);
}

void append(std::string& text, const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "; ";
    text += part;
}

}  // namespace

bool Verdict::model_compared() const { return record_.model_bytes() >= crc_byte_limit; }

bool Verdict::differs(Stage stage, int set, uint32_t* value, uint32_t* reference) const {
    const RunRecord::Computed& base = record_.at(Stage::reference, set);
    const RunRecord::Computed& other = record_.at(stage, set);
    if (!base.outcome.produced || !other.outcome.produced || other.value == base.value) return false;
    if (stage == Stage::model && !model_compared()) return false;
    *value = other.value;
    *reference = base.value;
    return true;
}

std::string Verdict::mismatches(int set) const {
    std::string text;
    for (const Stage stage : compared_stages) append(text, difference_words(stage, set));
    return text;
}

// "no FPGA CRC32: Can't read FPGA result" for a computation made without a result, "" for any other.
std::string Verdict::missing_one(Stage stage, int set) const {
    const RunRecord::Computed& computed = record_.at(stage, set);
    if (!computed.made || computed.outcome.produced) return "";
    return std::string("no ") + stage_name(stage) + " " + record_.set(set).label() + ": " +
           computed.outcome.line_text();
}

std::string Verdict::missing(int set) const {
    std::string text;
    for (const Stage stage : all_stages) append(text, missing_one(stage, set));
    return text;
}

std::string Verdict::all_mismatches() const {
    std::string text;
    for (const Computation& set : record_.sets()) append(text, mismatches(set.id));
    return text;
}

// The reference's computations before the FPGA's, as the stages ran, for the run's own two; each further set
// after them.
std::string Verdict::all_missing() const {
    std::string text;
    for (const Stage stage : {Stage::reference, Stage::fpga}) {
        for (const Crc crc : {Crc::crc32, Crc::crc16}) append(text, missing_one(stage, static_cast<int>(crc)));
    }
    for (size_t set = run_computations().size(); set < record_.sets().size(); ++set) {
        append(text, missing(static_cast<int>(set)));
    }
    return text;
}

bool Verdict::agrees(int set) const { return mismatches(set).empty() && missing(set).empty(); }

std::vector<Computation> Verdict::sets_to_locate() const {
    std::vector<Computation> own;
    for (const Crc crc : {Crc::crc32, Crc::crc16}) {
        if (!mismatches(static_cast<int>(crc)).empty()) own.push_back(run_computation(crc));
    }
    if (!own.empty()) return own;
    for (const Computation& set : record_.sets()) {
        if (!mismatches(set.id).empty()) return {set};
    }
    return {};
}

std::string Verdict::difference_words(Stage stage, int set) const {
    uint32_t value = 0;
    uint32_t reference = 0;
    if (!differs(stage, set, &value, &reference)) return "";
    return difference(stage, record_.set(set), value, reference);
}

std::string Verdict::model_by_design() const {
    return std::string("the model stage's ") + (record_.sets().size() > 2 ? "pairs differ" : "pair differs") +
           " by design: the data file holds " + std::to_string(record_.model_bytes()) + " bytes, fewer than " +
           std::to_string(crc_byte_limit) +
           ", and the model stage covers only those while the others count each missing byte as FF";
}

int Verdict::status() const {
    if (!all_mismatches().empty()) return status_mismatch;
    if (!all_missing().empty()) return status_no_result;
    return status_agreement;
}

std::string Verdict::line() const {
    std::string text;
    append(text, all_mismatches());
    append(text, all_missing());
    if (text.empty()) {
        text = std::string(model_compared() ? "all three stages agree" : "the reference and FPGA stages agree") +
               ": ";
        for (const Crc crc : {Crc::crc32, Crc::crc16}) {
            text += std::string(crc == Crc::crc32 ? "" : ", ") + run_computation(crc).name + " = " +
                    crc_shown(crc, record_.at(Stage::reference, crc).value);
        }
        // Only the further sets computed whole: a run interrupted in one has not compared it.
        size_t further = 0;
        for (size_t set = run_computations().size(); set < record_.sets().size(); ++set) {
            if (record_.at(Stage::fpga, static_cast<int>(set)).made) ++further;
        }
        if (further > 0) {
            text += further == 1 ? ", and so does the further parameter set"
                                 : ", and so do the " + std::to_string(further) + " further parameter sets";
        }
    }
    if (!model_compared()) append(text, model_by_design());
    return text;
}
