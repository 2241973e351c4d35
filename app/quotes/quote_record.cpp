/*
 * Gives each QuoteField a fixed English name for logs and tests, looked up in a static table
 * indexed by the enum's numeric value.
 */
#include "quotes/quote_record.h"

#include <array>

namespace velq {

std::string_view QuoteFieldName(QuoteField field) {
    // Entries must stay in the order of the QuoteField enumerators. The array is sized by Count,
    // so a missing entry compiles and leaves an empty name at the end, and a reordered entry
    // silently mislabels fields. Only an extra entry fails to compile.
    static constexpr std::array<std::string_view, static_cast<std::size_t>(QuoteField::Count)>
        kNames = {"TradeTime",
                  "TotalVolume",
                  "LastVolume",
                  "Trades",
                  "Turnover",
                  "Bid",
                  "BidVolume",
                  "Ask",
                  "AskVolume",
                  "Book",
                  "PrevClose",
                  "Low",
                  "High",
                  "Open",
                  "ChangePct",
                  "Last",
                  "Phase",
                  "AverageVolume",
                  "MonthlyAveragePrice",
                  "HalfYearAveragePrice",
                  "RefWeek",
                  "RefMonth",
                  "Ref3Months",
                  "Ref6Months",
                  "RefYear",
                  "YearLow",
                  "YearHigh",
                  "NextOpen",
                  "OpenInterest",
                  "ClosePrice",
                  "LastPriceDate",
                  "MarketType",
                  "MarketGroup",
                  "Segment",
                  "Nature",
                  "Isin",
                  "Capitalisation",
                  "ControlPrice",
                  "ShareCapital",
                  "ShareCount",
                  "ExtraText",
                  "Underlying",
                  "Issuer",
                  "ReferencePrice",
                  "ExpiryDate",
                  "OfficialPrice",
                  "LastPriceValue",
                  "BookLevel",
                  "LevelInfo",
                  "Generic"};
    const auto i = static_cast<std::size_t>(field);
    // Count itself, or any larger value cast in, yields "?" instead of reading past the table. For
    // example, Last is 15, so it returns kNames[15], which is "Last".
    return i < kNames.size() ? kNames[i] : std::string_view("?");
}

} // namespace velq
