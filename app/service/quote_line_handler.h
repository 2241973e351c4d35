#pragma once
// Where the main line handler hands quote lines ("a..." lines).
#include <string_view>

namespace velq {

class QuoteLineHandler {
public:
    virtual ~QuoteLineHandler() = default;
    virtual void HandleQuoteLine(std::string_view line) = 0;
};

} // namespace velq
