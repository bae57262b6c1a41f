// The run's verdict: the FPGA stage against the reference always, the model against it on a whole data file.
#include "report/verdict.h"

#include <cstdio>

#include "crc_parameters.h"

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

Verdict::Verdict() {
    for (const Computation& set : run_computations()) add(set);
}

void Verdict::add(const Computation& set) {
    sets_.push_back(set);
    sets_.back().id = static_cast<int>(sets_.size()) - 1;
    outcomes_.emplace_back();
}

void Verdict::result(Stage stage, int set, uint32_t value) {
    at(stage, set) = Outcome{true, true, value, FailureLine::none};
}

void Verdict::no_result(Stage stage, int set, FailureLine failure) {
    at(stage, set) = Outcome{true, false, 0, failure};
}

bool Verdict::model_is_compared() const { return model_bytes_ >= crc_byte_limit; }

bool Verdict::differs(Stage stage, int set, uint32_t* value, uint32_t* reference) const {
    const Outcome& base = at(Stage::reference, set);
    const Outcome& other = at(stage, set);
    if (!base.produced || !other.produced || other.value == base.value) return false;
    if (stage == Stage::model && !model_is_compared()) return false;
    *value = other.value;
    *reference = base.value;
    return true;
}

std::string Verdict::mismatches(int set) const {
    std::string text;
    for (const Stage stage : compared_stages) append(text, difference_words(stage, set));
    return text;
}

std::string Verdict::missing(int set) const {
    std::string text;
    for (const Stage stage : all_stages) {
        const Outcome& outcome = at(stage, set);
        if (outcome.known && !outcome.produced) {
            append(text, std::string("no ") + stage_name(stage) + " " + sets_[static_cast<size_t>(set)].label() +
                             ": " + failure_line_text(outcome.failure));
        }
    }
    return text;
}

std::string Verdict::all_mismatches() const {
    std::string text;
    for (const Computation& set : sets_) append(text, mismatches(set.id));
    return text;
}

// The reference's computations before the FPGA's, as the stages ran, for the run's own two; each further set
// after them.
std::string Verdict::all_missing() const {
    std::string text;
    for (const Stage stage : {Stage::reference, Stage::fpga}) {
        for (const Crc crc : {Crc::crc32, Crc::crc16}) {
            const Outcome& outcome = at(stage, static_cast<int>(crc));
            if (outcome.known && !outcome.produced) {
                append(text, std::string("no ") + stage_name(stage) + " " + run_computation(crc).name + ": " +
                                 failure_line_text(outcome.failure));
            }
        }
    }
    for (size_t set = run_computations().size(); set < sets_.size(); ++set) {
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
    for (const Computation& set : sets_) {
        if (!mismatches(set.id).empty()) return {set};
    }
    return {};
}

std::string Verdict::difference_words(Stage stage, int set) const {
    uint32_t value = 0;
    uint32_t reference = 0;
    if (!differs(stage, set, &value, &reference)) return "";
    return difference(stage, sets_[static_cast<size_t>(set)], value, reference);
}

std::string Verdict::model_by_design() const {
    return std::string("the model stage's ") + (sets_.size() > 2 ? "pairs differ" : "pair differs") +
           " by design: the data file holds " + std::to_string(model_bytes_) + " bytes, fewer than " +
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
        text = std::string(model_is_compared() ? "all three stages agree" : "the reference and FPGA stages agree") +
               ": ";
        for (const Crc crc : {Crc::crc32, Crc::crc16}) {
            text += std::string(crc == Crc::crc32 ? "" : ", ") + run_computation(crc).name + " = " +
                    crc_shown(crc, at(Stage::reference, static_cast<int>(crc)).value);
        }
        const size_t further = sets_.size() - run_computations().size();
        if (further > 0) {
            text += further == 1 ? ", and so does the further parameter set"
                                 : ", and so do the " + std::to_string(further) + " further parameter sets";
        }
    }
    if (!model_is_compared()) append(text, model_by_design());
    return text;
}
