// +locate: the data read once, each disagreeing pair searched in turn, and its answer as one line of standard error.
#include "diagnosis/locate.h"

#include <cstdio>
#include <string>
#include <vector>

#include "crc/crc_outcome.h"
#include "crc/crc_parameters.h"
#include "diagnosis/locate_fpga.h"
#include "diagnosis/locate_model.h"
#include "diagnosis/model_trace.h"
#include "diagnosis/trace_view.h"
#include "report/display.h"
#include "stages/cpp_crc32.h"
#include "stages/data_bytes.h"

namespace {

void say(const std::string& line) { fprintf(stderr, "sim_crc32: %s\n", line.c_str()); }

// Says a line of stage's pair in set c, and keeps it where findings are kept.
void tell(std::vector<LocateFinding>* findings, Stage stage, const Computation& c, const std::string& line) {
    say(line);
    if (findings != nullptr) findings->push_back(LocateFinding{stage, c.id, line});
}

// "7097518A, the reference 36B76A4E"; registers that show alike are named whole, as the verdict names them.
std::string values_shown(const Computation& c, uint32_t value, uint32_t reference) {
    if (shown_alike(c, value, reference)) {
        return "register " + register_shown(value) + ", the reference " + register_shown(reference);
    }
    return value_shown(c, value) + ", the reference " + value_shown(c, reference);
}

std::string parting_line(const char* stage, const char* answered, const Computation& c, const Parting& p) {
    char byte[8];
    snprintf(byte, sizeof byte, "%02X", p.last_byte & 0xFF);
    return std::string("the ") + stage + " stage's " + c.label() + " first differs from the reference's after " +
           grouped(p.bytes) + (p.bytes == 1 ? " byte" : " bytes") + " (byte " + grouped(p.bytes - 1) +
           " is " + byte + "): the " + answered + " " + values_shown(c, p.value, p.reference);
}

std::string so_far(const FpgaSearch& search) {
    return "so far they agree after " + grouped(search.range.agreed) + " bytes and differ after " +
           grouped(search.range.differ);
}

// The data as read once: the bytes every search takes, and how many of them the file held, which the trace's
// window stops at.
struct Data {
    std::vector<uint8_t> bytes;
    size_t file_bytes = 0;
};

// The model's evaluations of count bytes around the last byte of parting, and where that byte stands in them.
void trace_around(ModelTrace* trace, int count, const Data& data, const Computation& c, const Parting& parting) {
    if (trace == nullptr) return;
    const int byte = parting.bytes - 1;
    const int from = byte - count / 2;
    const uint64_t at = trace->trace_window(data.bytes, data.file_bytes, c.init, c.poly, from > 0 ? from : 0, count, byte);
    if (at == 0) {
        say("the " + c.label() + " window of the trace " + trace->path() + " ends before byte " +
            grouped(byte) + ": the data file holds " + grouped(static_cast<long>(data.file_bytes)) + " bytes");
        return;
    }
    say("byte " + grouped(byte) + " of the " + c.label() + " stands at " + grouped(static_cast<long>(at)) +
        " ns in the model's trace " + trace->path() + " (1 ns a step, 18 a byte): " + trace_view_path(trace->path()) +
        " opens there, its marker on it");
}

// Where the byte found stands in a trace of the board (virtual_board --trace), told by the trace's two counters,
// which count as this process does where the board served no other before this run.
void board_place(const ModelTrace* trace, const Computation& c, const FpgaSearch& search) {
    if (trace == nullptr || search.carried_at < 0) return;
    const std::string exchange = std::to_string(search.carrying_exchange);
    say("byte " + grouped(search.parting.bytes - 1) + " of the " + c.label() + " went to the board as data byte " +
        grouped(search.carried_at) + " of the run's exchange " + exchange + ": in the board's trace, where " +
        "TOP.crc_board.counts.exchange is " + exchange + " and data_bytes becomes " +
        std::to_string(search.carried_at + 1) + " (decimal; the board's count matches where it served this run alone)");
}

void locate_model(const Data& data, const Computation& c, ModelTrace* trace, int trace_bytes,
                  std::vector<LocateFinding>* findings) {
    Parting parting;
    if (locate_model_parting(data.bytes, c.init, c.poly, &parting)) {
        tell(findings, Stage::model, c, parting_line(stage_name(Stage::model), "model gave", c, parting));
        trace_around(trace, trace_bytes, data, c, parting);
    } else {
        tell(findings, Stage::model, c, "the model stage's " + c.label() +
            " agrees with the reference's after every byte when the model is fed them again");
    }
}

// What tells the causes of a parting after the first byte apart: the exchange of no data bytes that followed it.
std::string first_byte_cause(const Computation& c, const FpgaSearch& search) {
    if (!search.start_asked) return "";
    if (search.start_answer == c.init) {
        return "; an exchange of no data bytes gave back the start value its header carried, so the header and the "
               "engine's load of it are sound: the engine's arithmetic (its shifting, or the polynomial it took) "
               "differs from the first byte on, or that byte changed on the line";
    }
    return "; an exchange of no data bytes answered " + register_shown(search.start_answer) + ", not the start value " +
           register_shown(c.init) + " its header carried: the header, the engine's load of its start value, or the "
           "result on its way back";
}

// Where the whole exchange, asked again, answered otherwise the first time only.
std::string first_answer_note(const Computation& c, uint32_t answer, const FpgaSearch& search) {
    if (!search.first_answer_differed) return "";
    return "; the board answered " + value_shown(c, answer) + " for all " + grouped(crc_byte_limit) +
           " bytes the first time, then " + value_shown(c, search.repeated) +
           " twice: its answer depends on what came before it, which the engine keeps, not the line";
}

// False when the run was interrupted.
bool locate_fpga(const Data& data, const Computation& c, uint32_t answer, ModelTrace* trace, int trace_bytes,
                 std::vector<LocateFinding>* findings) {
    const std::vector<uint32_t> reference = cpp_crc_registers(data.bytes, c.init, c.poly);
    const FpgaSearch search =
        locate_fpga_parting(data.bytes, reference, c.poly, answer, "FPGA " + c.name);
    const std::string which = "the FPGA stage's " + c.label();
    const std::string exchanges = std::to_string(search.exchanges) + (search.exchanges == 1 ? " exchange" : " exchanges");
    switch (search.end) {
        case FpgaSearch::End::found:
            tell(findings, Stage::fpga, c,
                 parting_line(stage_name(Stage::fpga), "board answered", c, search.parting) +
                     first_byte_cause(c, search) + first_answer_note(c, answer, search));
            trace_around(trace, trace_bytes, data, c, search.parting);
            board_place(trace, c, search);
            break;
        case FpgaSearch::End::unsteady:
            tell(findings, Stage::fpga, c, which + " cannot be located: the board answered " + value_shown(c, answer) + ", then " +
                value_shown(c, search.repeated) + ", for the same " + grouped(crc_byte_limit) +
                " bytes: the line is unsteady, and a search for where they part would mean nothing");
            break;
        case FpgaSearch::End::carried:
            tell(findings, Stage::fpga, c, which + " cannot be located: the board answered register " + register_shown(answer) + ", then " +
                register_shown(search.repeated) + ", then " + register_shown(search.third) + ", for the same " +
                grouped(crc_byte_limit) + " bytes, the third what the reference computes from the second: the "
                "engine keeps its register from one exchange to the next and never loads the start value the "
                "header carries (the engine's load, not the line)");
            break;
        case FpgaSearch::End::failed:
            tell(findings, Stage::fpga, c, "locating " + which + " stopped after " + exchanges + ": " + search.failure.failure_text() + "; " +
                so_far(search));
            break;
        case FpgaSearch::End::interrupted:
            tell(findings, Stage::fpga, c, "locating " + which + " was interrupted after " + exchanges + "; " + so_far(search));
            return false;
    }
    return true;
}

}  // namespace

bool locate_partings(const char* path, const Verdict& verdict, const std::vector<Computation>& sets, ModelTrace* trace,
                     int trace_bytes, std::vector<LocateFinding>* findings) {
    uint32_t value = 0;
    uint32_t reference = 0;
    const size_t count = sets.size();
    std::vector<bool> model(count, false);
    std::vector<bool> fpga(count, false);
    std::vector<uint32_t> answers(count, 0);
    bool any = false;
    for (size_t n = 0; n < count; ++n) {
        model[n] = verdict.differs(Stage::model, sets[n].id, &value, &reference);
        fpga[n] = verdict.differs(Stage::fpga, sets[n].id, &answers[n], &reference);
        any = any || model[n] || fpga[n];
    }
    if (!any) return true;
    // Read once, before any exchange: every search and the trace's windows take their bytes from here. The model's
    // pair is searched only where the file holds the whole byte limit, so that these are also the bytes the model
    // stage covered.
    Data data;
    Cause cause;
    const bool read = read_padded_data(path, crc_byte_limit, &data.bytes, &cause, &data.file_bytes);
    const std::string unread = CrcOutcome::failure(FailureLine::data_file, cause).failure_text();
    for (size_t n = 0; n < count; ++n) {
        if (!model[n]) continue;
        if (read) {
            locate_model(data, sets[n], trace, trace_bytes, findings);
        } else {
            tell(findings, Stage::model, sets[n],
                 "the model stage's " + sets[n].label() + " cannot be located: " + unread);
        }
    }
    for (size_t n = 0; n < count; ++n) {
        if (!fpga[n]) continue;
        if (!read) {
            tell(findings, Stage::fpga, sets[n],
                 "the FPGA stage's " + sets[n].label() + " cannot be located: " + unread);
        } else if (!locate_fpga(data, sets[n], answers[n], trace, trace_bytes, findings)) {
            return false;
        }
    }
    return true;
}
