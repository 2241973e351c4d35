/*
 * Maps a data-source code to a Reader and the field letters watched for change, then reads values
 * from a host slot through that Reader. Plain readers fetch one field by its letter. Typical,
 * Median and Weighted fetch H and L, plus C except for Median, and combine them point by point
 * with one shared formula. LoadValues reads a range, ValueAt reads one point, and OldValue reads
 * the last point as it stood at the end of the previous pass.
 */
#include "indicators/source.h"

namespace velq::ind {
namespace {

// Field letter for a plain reader. Reader::Y and the formula readers fall to "Y", so callers check
// IsFormula first.
const char* Letter(Reader reader) {
    switch (reader) {
    case Reader::O:
        return "O";
    case Reader::H:
        return "H";
    case Reader::L:
        return "L";
    case Reader::C:
        return "C";
    case Reader::V:
        return "V";
    default:
        return "Y";
    }
}

bool IsFormula(Reader r) {
    return r == Reader::Typical || r == Reader::Median || r == Reader::Weighted;
}

// Only called for formula readers; any reader other than Typical or Median gets the weighted
// formula. With H 12, L 8 and C 11, Typical gives 31/3 ≈ 10.33, Median 10 and Weighted 42/4 =
// 10.5.
double Combine(Reader r, double h, double l, double c) {
    switch (r) {
    case Reader::Typical:
        return (h + l + c) / 3;
    case Reader::Median:
        return (h + l) / 2;
    default:
        return (h + 2 * c + l) / 4;
    }
}

} // namespace

Source SelectSource(int code) {
    Source s;
    // Copies up to four letters, stopping after the first zero, and forces the fifth byte to zero
    // so letters is always terminated; "HLC" becomes H, L, C, 0.
    auto set = [&s](Reader r, const char* letters) {
        s.reader = r;
        for (int i = 0; i < 4; ++i) {
            s.letters[i] = letters[i];
            if (letters[i] == 0)
                break;
        }
        s.letters[4] = 0;
    };
    switch (code) {
    case VELQ_SOURCE_OPEN:
        set(Reader::O, "O");
        break;
    case VELQ_SOURCE_HIGH:
        set(Reader::H, "H");
        break;
    case VELQ_SOURCE_LOW:
        set(Reader::L, "L");
        break;
    case VELQ_SOURCE_CLOSE:
        set(Reader::C, "C");
        break;
    case VELQ_SOURCE_TYPICAL:
        set(Reader::Typical, "HLC");
        break;
    case VELQ_SOURCE_MEDIAN:
        set(Reader::Median, "HL");
        break;
    case VELQ_SOURCE_WEIGHTED:
        set(Reader::Weighted, "HLC");
        break;
    case VELQ_SOURCE_VOLUME:
        set(Reader::V, "V");
        break;
    // Any other code, including one in SelectReader's range that has no case here, reads Y.
    default:
        set(Reader::Y, "Y");
        break;
    }
    return s;
}

const char* ReaderLetter(Reader reader) {
    return IsFormula(reader) ? nullptr : Letter(reader);
}

Reader SelectReader(int code) {
    if (code >= VELQ_SOURCE_AVERAGE && code <= VELQ_SOURCE_WEIGHTED)
        return SelectSource(code).reader;
    return Reader::V;
}

bool LoadValues(const HostApi& host, std::int32_t slot, Reader reader, std::int32_t first,
                std::int32_t n, std::vector<double>& out, std::vector<double>& scratch) {
    const std::int32_t count = n - first;
    if (!IsFormula(reader))
        return host.Values(slot, Letter(reader), first, count, out);
    // H goes straight into out and is combined there in place. L needs its own array, and C
    // borrows the caller's scratch, which Median never touches.
    std::vector<double> low;
    if (!host.Values(slot, "H", first, count, out) || !host.Values(slot, "L", first, count, low))
        return false;
    if (reader != Reader::Median && !host.Values(slot, "C", first, count, scratch))
        return false;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Combine(reader, out[i], low[i], reader == Reader::Median ? 0 : scratch[i]);
    return true;
}

double ValueAt(const HostApi& host, std::int32_t slot, Reader reader, std::int32_t index) {
    if (!IsFormula(reader))
        return host.GetValue(slot, Letter(reader), index);
    const double h = host.GetValue(slot, "H", index);
    const double l = host.GetValue(slot, "L", index);
    const double c = reader == Reader::Median ? 0 : host.GetValue(slot, "C", index);
    return Combine(reader, h, l, c);
}

double OldValue(const HostApi& host, std::int32_t slot, Reader reader) {
    if (!IsFormula(reader))
        return host.GetOldLastValue(slot, Letter(reader));
    const double h = host.GetOldLastValue(slot, "H");
    const double l = host.GetOldLastValue(slot, "L");
    const double c = reader == Reader::Median ? 0 : host.GetOldLastValue(slot, "C");
    return Combine(reader, h, l, c);
}

bool LastValueChanged(const HostApi& host, const char* letters, std::int32_t slot, std::int32_t p) {
    for (int i = 0; i < 4 && letters[i] != 0; ++i) {
        const char field[2] = {letters[i], 0};
        const double v = host.GetValue(slot, field, p);
        const double o = host.GetOldLastValue(slot, field);
        // A letter whose old value is 0 or below is skipped even if it differs, and the next
        // letter is still checked. With "HLC", L going from 0 to 5 is passed over, and C going
        // from 10 to 10.5 returns true.
        if (v != o && o > 0)
            return true;
    }
    return false;
}

} // namespace velq::ind
