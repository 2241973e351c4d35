// Drag payloads dropped on a chart come from any program: the row reader must take any
// bytes, and what it accepts must be one row with a code and no line break in it.
#include "charts/history/dropped_rows.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    if (const auto row = velq::SingleDroppedRow(payload)) {
        if (row->code.empty() || row->code.find('\n') != std::string::npos ||
            row->code.find('\t') != std::string::npos ||
            row->description.find('\n') != std::string::npos)
            std::abort();
    }
    return 0;
}
