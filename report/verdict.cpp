// The run's verdict: the FPGA stage against the reference always, the model against it on a whole data file.
#include "report/verdict.h"

#include <cstdio>

#include "crc_parameters.h"

namespace {

const char* stage_name(Stage stage) {
    switch (stage) {
        case Stage::model: return "model";
        case Stage::reference: return "reference";
        case Stage::fpga: return "FPGA";
    }
    return "";
}

const char* crc_name(Crc crc) { return crc == Crc::crc32 ? "CRC32" : "CRC16"; }

// "the FPGA stage's CRC32 12345678 differs from the reference's 022CE588". A CRC-16 whose shown upper half
// agrees differs in the lower half, which a sound engine leaves 0 and no report shows: the whole register is
// named then, so that the words never say that a value differs from itself.
std::string difference(Stage stage, Crc crc, uint32_t value, uint32_t reference) {
    const std::string named = std::string("the ") + stage_name(stage) + " stage's " + crc_name(crc);
    if (crc_shown(crc, value) == crc_shown(crc, reference)) {
        return named + " register " + register_shown(value) + " differs from the reference's " +
               register_shown(reference);
    }
    return named + " " + crc_shown(crc, value) + " differs from the reference's " + crc_shown(crc, reference);
}

void append(std::string& text, const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += "; ";
    text += part;
}

}  // namespace

void Verdict::result(Stage stage, Crc crc, uint32_t value) {
    Outcome& outcome = at(stage, crc);
    outcome = Outcome{true, true, value, FailureLine::none};
}

void Verdict::no_result(Stage stage, Crc crc, FailureLine failure) {
    Outcome& outcome = at(stage, crc);
    outcome = Outcome{true, false, 0, failure};
}

bool Verdict::model_is_compared() const { return model_bytes_ >= crc_byte_limit; }

std::string Verdict::mismatches() const {
    std::string text;
    for (const Crc crc : {Crc::crc32, Crc::crc16}) {
        const Outcome& reference = at(Stage::reference, crc);
        if (!reference.produced) continue;
        for (const Stage stage : {Stage::model, Stage::fpga}) {
            const Outcome& other = at(stage, crc);
            if (!other.produced || other.value == reference.value) continue;
            if (stage == Stage::model && !model_is_compared()) continue;
            append(text, difference(stage, crc, other.value, reference.value));
        }
    }
    return text;
}

std::string Verdict::missing() const {
    std::string text;
    for (const Stage stage : {Stage::reference, Stage::fpga}) {
        for (const Crc crc : {Crc::crc32, Crc::crc16}) {
            const Outcome& outcome = at(stage, crc);
            if (outcome.known && !outcome.produced) {
                append(text, std::string("no ") + stage_name(stage) + " " + crc_name(crc) + ": " +
                                 failure_line_text(outcome.failure));
            }
        }
    }
    return text;
}

bool Verdict::differs(Stage stage, Crc crc, uint32_t* value, uint32_t* reference) const {
    const Outcome& base = at(Stage::reference, crc);
    const Outcome& other = at(stage, crc);
    if (!base.produced || !other.produced || other.value == base.value) return false;
    if (stage == Stage::model && !model_is_compared()) return false;
    *value = other.value;
    *reference = base.value;
    return true;
}

std::string Verdict::difference_words(Stage stage, Crc crc) const {
    uint32_t value = 0;
    uint32_t reference = 0;
    return differs(stage, crc, &value, &reference) ? difference(stage, crc, value, reference) : "";
}

std::string Verdict::model_by_design() const {
    return "the model stage's pair differs by design: the data file holds " + std::to_string(model_bytes_) +
           " bytes, fewer than " + std::to_string(crc_byte_limit) +
           ", and the model stage covers only those while the others count each missing byte as FF";
}

int Verdict::status() const {
    if (!mismatches().empty()) return status_mismatch;
    if (!missing().empty()) return status_no_result;
    return status_agreement;
}

std::string Verdict::line() const {
    std::string text;
    append(text, mismatches());
    append(text, missing());
    if (text.empty()) {
        const Outcome& crc32 = at(Stage::reference, Crc::crc32);
        const Outcome& crc16 = at(Stage::reference, Crc::crc16);
        text = std::string(model_is_compared() ? "all three stages agree" : "the reference and FPGA stages agree") +
               ": CRC32 = " + crc_shown(Crc::crc32, crc32.value) + ", CRC16 = " + crc_shown(Crc::crc16, crc16.value);
    }
    if (!model_is_compared()) {
        append(text, model_by_design());
    }
    return text;
}
