// The board's search: ranges started from the reference's register, halved, then confirmed by prefixes from byte 0.
#include "diagnosis/locate_search.h"

namespace {

// The search under way: what each exchange gave, and what is known of the prefixes from byte 0.
class Search {
  public:
    Search(const std::vector<uint32_t>& reference, const BoardProbe& probe, const ExchangeShown& shown)
        : reference_(reference), probe_(probe), shown_(shown) {}

    // One exchange over [from, to), counted and shown; false when it gave no answer, the end noted.
    bool exchange(int from, int to, uint32_t* value) {
        ++result.exchanges;
        result.data_bytes += to - from;
        shown_(result.exchanges, result.planned);
        const BoardAnswer answer = probe_(reference_[static_cast<size_t>(from)], from, to);
        if (answer.kind == BoardAnswer::Kind::answered) {
            *value = answer.value;
            return true;
        }
        result.end = answer.kind == BoardAnswer::Kind::interrupted ? FpgaSearch::End::interrupted
                                                                    : FpgaSearch::End::failed;
        result.failure = answer.failure;
        return false;
    }

    // Whether the first count bytes agree, count lying between the prefixes known; the prefixes known narrowed.
    bool prefix(int count, bool* agree) {
        uint32_t value = 0;
        if (!exchange(0, count, &value)) return false;
        *agree = value == reference_[static_cast<size_t>(count)];
        note_prefix(count, *agree, value);
        return true;
    }

    void note_prefix(int count, bool agree, uint32_t value) {
        if (agree) {
            result.range.agreed = count;
        } else {
            result.range.differ = count;
            differing_answer = value;
        }
    }

    // The halving of ranges, each started from the reference's register at its start: false when an exchange
    // gave no answer. Leaves *found at [lo, lo + 1), where the board parts if its fault is tied to values; or
    // sets halves_agree where the first range past byte 0 agrees as well as the prefix before it.
    bool chained(PrefixRange* found) {
        PrefixRange range = result.range;
        while (!range.found()) {
            const int lo = range.agreed;
            const int middle = lo + (range.differ - lo) / 2;
            uint32_t value = 0;
            if (!exchange(lo, middle, &value)) return false;
            const bool agree = value == reference_[static_cast<size_t>(middle)];
            if (lo == 0) note_prefix(middle, agree, value);  // a range from byte 0 is a prefix
            if (!agree) {
                range.differ = middle;
                continue;
            }
            range.agreed = middle;
            if (lo == 0) {
                // Every later range is no longer than this prefix, so a fault at a position past it would never
                // show in them: the other half is asked once. Where it agrees too, the whole differed only for
                // the fault's position in the exchange.
                if (!exchange(middle, range.differ, &value)) return false;
                if (value == reference_[static_cast<size_t>(range.differ)]) {
                    halves_agree = true;
                    return true;
                }
            }
        }
        *found = range;
        return true;
    }

    // The prefixes on either side of the byte found, each unless known: false when an exchange gave no answer.
    bool confirm(const PrefixRange& found) {
        bool agree = false;
        const PrefixRange& known = result.range;
        if (found.agreed > known.agreed && !prefix(found.agreed, &agree)) return false;
        if (known.agreed == found.agreed && found.differ < known.differ && !prefix(found.differ, &agree)) {
            return false;
        }
        return true;
    }

    FpgaSearch result;              // its range: what is known of the prefixes from byte 0
    bool halves_agree = false;      // a fault tied to the position in an exchange
    uint32_t differing_answer = 0;  // the board's answer for the first result.range.differ bytes

  private:
    const std::vector<uint32_t>& reference_;
    const BoardProbe& probe_;
    const ExchangeShown& shown_;
};

}  // namespace

FpgaSearch search_board_parting(const std::vector<uint8_t>& data, const std::vector<uint32_t>& reference,
                                uint32_t answer, const BoardProbe& probe, const ExchangeShown& shown) {
    const int total = static_cast<int>(data.size());
    Search search(reference, probe, shown);
    FpgaSearch& result = search.result;
    // The repeat, the halvings with the other half asked once, and the two prefixes that confirm the byte found.
    result.planned = 1 + prefix_search_probes(total) + 1 + 2;
    result.range = PrefixRange{0, total};
    search.differing_answer = answer;

    uint32_t again = 0;
    if (!search.exchange(0, total, &again)) return result;
    if (again != answer) {
        result.end = FpgaSearch::End::unsteady;
        result.repeated = again;
        return result;
    }
    PrefixRange found;
    if (!search.chained(&found)) return result;
    if (!search.halves_agree && !search.confirm(found)) return result;
    if (!result.range.found()) {
        // The halves agreed where the whole did not, or the prefixes did not confirm the byte found: a fault tied
        // to the position in an exchange, which only prefixes from byte 0 show where it lies.
        result.planned = result.exchanges + prefix_search_probes(result.range.differ - result.range.agreed);
        bool answered = true;
        result.range = search_prefix(result.range, [&](int count, bool* agree) {
            answered = search.prefix(count, agree);
            return answered;
        });
        if (!answered) return result;
    }
    const int bytes = result.range.differ;
    result.parting = Parting{bytes, data[static_cast<size_t>(bytes - 1)], search.differing_answer,
                             reference[static_cast<size_t>(bytes)]};
    result.end = FpgaSearch::End::found;
    return result;
}
