#pragma once
// Decodes one quote line ("a<code><fields>a<code>...") and pushes every value to a sink.
// Plain C++: no Qt, no globals; everything it needs comes in through DecodeContext.
#include "quotes/decode_context.h"
#include "quotes/quote_record.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velq {

struct DecodeStats {
    std::uint32_t records = 0;       // records opened
    std::uint32_t fields = 0;        // fields decoded and handed on
    std::uint32_t ignored = 0;       // fields of letters that carry nothing we use
    std::uint32_t skipped = 0;       // malformed fields dropped (the rest of the line went on)
    std::uint32_t sink_failures = 0; // sink calls that threw
    // The last malformed field: what was wrong and the byte offset of its letter.
    const char* last_problem = nullptr;
    std::size_t last_problem_at = 0;
};

// Never reads outside `line`; a malformed field is dropped on its own. The views handed to the
// sink are valid only during its call.
DecodeStats DecodeQuoteLine(std::string_view line, QuoteSink& sink, const DecodeContext& ctx);

// The code as the code cell shows it (see DecodeContext::hide_id_borsa).
std::string_view DisplayCode(std::string_view code, bool hide_id_borsa);

} // namespace velq
