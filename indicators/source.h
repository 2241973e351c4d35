#pragma once
// Data-source readers: which value of an input point a study reads, chosen by the
// data-source code of its "BaseDati" parameter, and the field letters whose change makes
// a live tick worth recomputing.
#include "indicators/host_api.h"

#include <cstdint>
#include <vector>

namespace velq::ind {

enum class Reader : std::uint8_t {
    Y,
    O,
    H,
    L,
    C,
    V,
    Typical,  // (H + L + C) / 3
    Median,   // (H + L) / 2
    Weighted, // (H + 2 C + L) / 4
};

struct Source {
    Reader reader = Reader::Y;
    char letters[5] = {'Y', 0, 0, 0, 0}; // change letters, zero-terminated
};

// The full choice: codes 2-9 as their field or formula, anything else (0, 1) "Y".
Source SelectSource(int code);
// The reader of second and later averages and of the simple line: codes 1-8 as above,
// anything else "V".
Reader SelectReader(int code);
// For a study that keeps several averages over one input: every average must read the
// field the study reads, whatever the code.
inline Reader SameReader(const Source& source) {
    return source.reader;
}

// The field letter a reader reads, or nullptr for the formulas of several fields.
const char* ReaderLetter(Reader reader);
// Values of points first .. n - 1 read through reader; false on a host error.
bool LoadValues(const HostApi& host, std::int32_t slot, Reader reader, std::int32_t first,
                std::int32_t n, std::vector<double>& out, std::vector<double>& scratch);
// The value at one point.
double ValueAt(const HostApi& host, std::int32_t slot, Reader reader, std::int32_t index);
// The value the last point had at the end of the previous pass.
double OldValue(const HostApi& host, std::int32_t slot, Reader reader);

// True when the last input point p changed since the previous pass: for the first letter
// that differs, its old value must be above 0 (0 or below means "not known").
bool LastValueChanged(const HostApi& host, const char* letters, std::int32_t slot, std::int32_t p);

} // namespace velq::ind
