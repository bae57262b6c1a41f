// The board's search: ranges started from the reference's register, halved, checked against the board's own
// answers, then confirmed.
#include "diagnosis/board_search.h"

#include <algorithm>
#include <bitset>

#include "stages/cpp_crc32.h"

namespace {

// A result that differs from the reference's in this many bits or fewer looks damaged on its way back: a fault
// in the data the engine took spreads over the whole register.
constexpr size_t few_bits = 2;

// The search under way: what each exchange gave, and what is known of the prefixes from byte 0.
class Search {
  public:
    Search(const std::vector<uint8_t>& data, const std::vector<uint32_t>& reference, uint32_t poly,
           const BoardProbe& probe, const ExchangeShown& shown)
        : data_(data), reference_(reference), poly_(poly), probe_(probe), shown_(shown) {}

    int total() const { return static_cast<int>(data_.size()); }
    uint32_t reference(int count) const { return reference_[static_cast<size_t>(count)]; }

    // One exchange over [from, to) started at start, counted and shown; false when it gave no answer, the end
    // noted.
    bool exchange_from(uint32_t start, int from, int to, uint32_t* value) {
        ++result.exchanges;
        result.data_bytes += to - from;
        result.planned = std::max(result.planned, result.exchanges);
        shown_(result.exchanges, result.planned);
        const BoardAnswer answer = probe_(start, from, to);
        if (answer.kind == BoardAnswer::Kind::answered) {
            *value = answer.value;
            return true;
        }
        result.end = answer.kind == BoardAnswer::Kind::interrupted ? FpgaSearch::End::interrupted
                                                                    : FpgaSearch::End::failed;
        result.failure = answer.failure;
        return false;
    }
    bool exchange(int from, int to, uint32_t* value) { return exchange_from(reference(from), from, to, value); }

    // Whether the first count bytes agree; the prefixes known narrowed.
    bool prefix(int count, bool* agree) {
        uint32_t value = 0;
        if (!exchange(0, count, &value)) return false;
        *agree = value == reference(count);
        note_prefix(count, *agree, value);
        return true;
    }

    void note_prefix(int count, bool agree, uint32_t value) {
        if (agree) {
            result.range.agreed = std::max(result.range.agreed, count);
        } else if (count <= result.range.differ) {
            result.range.differ = count;
            differing_answer = value;
        }
    }

    // The whole exchange again, and a third where the second differs from the first without agreeing: false when
    // the search ends there (unsteady, carried, or an exchange without an answer).
    bool steady() {
        repeated = true;
        result.planned += 1 + 2;  // and the two prefixes that confirm the byte found
        const uint32_t first = stage_answer;
        uint32_t again = 0;
        if (!exchange(0, total(), &again)) return false;
        if (again == first) return true;
        result.repeated = again;
        result.end = FpgaSearch::End::unsteady;
        // Where the whole agreed this time, the first answer was the line's alone.
        if (again == reference(total())) return false;
        uint32_t third = 0;
        result.planned += 1;
        if (!exchange(0, total(), &third)) return false;
        result.third = third;
        if (third == cpp_crc_of(data_, again, poly_)) {
            result.end = FpgaSearch::End::carried;
            return false;
        }
        // The same answer twice, but far from the first one (a result damaged on its way back differs in a bit or
        // two): what the board answers depends on what came before it.
        if (third != again || std::bitset<32>(first ^ again).count() <= few_bits) return false;
        result.first_answer_differed = true;
        stage_answer = again;
        if (result.range.differ == total()) differing_answer = again;
        return true;
    }

    // The halving of ranges, each started from the reference's register at its start: false when an exchange
    // gave no answer. Leaves *found at [lo, lo + 1), where the board parts if its fault is tied to values; or
    // sets halves_agree where the other half agrees as well as the prefix before it.
    bool chained(PrefixRange* found) {
        PrefixRange range = result.range;
        bool checked = false;
        while (!range.found()) {
            const int lo = range.agreed;
            const int middle = lo + (range.differ - lo) / 2;
            uint32_t value = 0;
            if (!exchange(lo, middle, &value)) return false;
            const bool agree = value == reference(middle);
            if (lo == 0) note_prefix(middle, agree, value);  // a range from byte 0 is a prefix
            if (!agree) {
                range.differ = middle;
                range_answer = value;
                continue;
            }
            range.agreed = middle;
            if (lo == 0 && !checked) {
                // Every later range is no longer than this prefix, so a fault at a position past it would never
                // show in them: the other half is asked once. Where it agrees too, the whole differed only for
                // the fault's position in the exchange; where it gives the board's answer for the shortest
                // differing prefix again, the fault is tied to the values and the line gave that answer twice.
                checked = true;
                if (!exchange(middle, range.differ, &value)) return false;
                if (value == reference(range.differ)) {
                    halves_agree = true;
                    return true;
                }
                given_again = value == differing_answer;
            }
        }
        *found = range;
        return true;
    }

    // The byte found, confirmed where the other half did not give the board's answer again (which showed the
    // fault tied to values and the line steady): by the prefixes from byte 0 on either side of it, each unless
    // known. False when an exchange gave no answer; *confirmed false where the byte is not.
    bool confirm(const PrefixRange& found, bool* confirmed) {
        const PrefixRange& known = result.range;
        *confirmed = true;
        if (known.found() || given_again) return true;
        bool agree = false;
        if (found.agreed > known.agreed && !prefix(found.agreed, &agree)) return false;
        if (known.agreed == found.agreed && found.differ < known.differ && !prefix(found.differ, &agree)) {
            return false;
        }
        *confirmed = known.found();
        return true;
    }

    FpgaSearch result;              // its range: what is known of the prefixes from byte 0
    bool halves_agree = false;      // a fault tied to the position in an exchange
    bool given_again = false;       // the other half gave the board's answer for the shortest differing prefix
    bool repeated = false;          // the whole exchange went again
    uint32_t range_answer = 0;      // the board's answer for the last range that differed, started at its start
    uint32_t stage_answer = 0;      // the board's answer for the whole data
    uint32_t differing_answer = 0;  // the board's answer for the first result.range.differ bytes

  private:
    const std::vector<uint8_t>& data_;
    const std::vector<uint32_t>& reference_;
    const uint32_t poly_;
    const BoardProbe& probe_;
    const ExchangeShown& shown_;
};

}  // namespace

FpgaSearch search_board_parting(const std::vector<uint8_t>& data, const std::vector<uint32_t>& reference,
                                uint32_t poly, uint32_t answer, const BoardProbe& probe, const ExchangeShown& shown) {
    const int total = static_cast<int>(data.size());
    Search search(data, reference, poly, probe, shown);
    FpgaSearch& result = search.result;
    // The halvings and the other half asked once: where it gives the board's answer again, nothing more.
    result.planned = prefix_search_probes(total) + 1;
    result.range = PrefixRange{0, total};
    search.stage_answer = answer;
    search.differing_answer = answer;

    if (std::bitset<32>(answer ^ reference[static_cast<size_t>(total)]).count() <= few_bits && !search.steady()) {
        return result;
    }
    PrefixRange found;
    if (!search.chained(&found)) return result;
    if (!search.given_again && !search.repeated && !search.steady()) return result;
    bool confirmed = true;
    if (!search.halves_agree && !search.confirm(found, &confirmed)) return result;
    if (search.halves_agree || !confirmed) {
        // The halves agreed where the whole did not, or the byte found was not confirmed: a fault tied to the
        // position in an exchange, which only prefixes from byte 0 show where it lies.
        result.planned = result.exchanges + prefix_search_probes(result.range.differ - result.range.agreed);
        bool answered = true;
        result.range = search_prefix(result.range, [&](int count, bool* agree) {
            answered = search.prefix(count, agree);
            return answered;
        });
        if (!answered) return result;
    }
    // A prefix's own answer where one of that length went; else that of the range that ended there, which is the
    // prefix's for a fault tied to values.
    uint32_t value = search.differing_answer;
    if (!search.halves_agree && confirmed && found.differ != result.range.differ) {
        value = search.range_answer;
        result.range = found;
    }
    const int bytes = result.range.differ;
    result.parting = Parting{bytes, data[static_cast<size_t>(bytes - 1)], value,
                             reference[static_cast<size_t>(bytes)]};
    result.end = FpgaSearch::End::found;
    return result;
}
