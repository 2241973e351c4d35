#pragma once
// The limits as the dialog shows and reads them. Fields show a limit without thousands
// separators; the one reader takes what the user typed or pasted: "1.234,5", "1234,5" and
// "1234.5" are all 1234.5 with Italian separators, "1,2,3" is not a number.
#include "alerts/alert_texts.h"

#include <optional>
#include <string>
#include <string_view>

namespace velq {

// Empty (or blank) text is 0; nullopt when the text is not a number.
std::optional<double> ParseLimitText(std::string_view text, const AlertNumberStyle& style);
// The field's text: decimal separator, no grouping, up to 6 decimals, "" for 0.
std::string LimitFieldText(double value, const AlertNumberStyle& style);

} // namespace velq
