#pragma once
// TRowObj: what one instrument row keeps between two quote messages. The grid's cell
// texts are not kept here; the decoder writes them into the row directly.
#include <array>
#include <optional>
#include <string>

namespace velq {

class TRowObj {
public:
    static constexpr int kFadeSteps = 36;

    // `book` (the _Book session switch) is accepted and not stored.
    TRowObj(std::string code, bool book, std::string description);

    double Last = 0, Ask = 0, Bid = 0, PrevClose = 0, Open = 0, ChangePct = 0;
    double ControlPrice = 0, ControlChangePct = 0;
    double RefWeek = 0, RefMonth = 0, Ref3Months = 0, Ref6Months = 0, RefYear = 0;
    double LastTime = 0; // fraction of a day
    std::string Isin, ExtraText, Description;
    std::string UnderlyingCode, UnderlyingName, IssuerCode, NaturaCode, GroupCode;
    int LastFade = 0, AskFade = 0, BidFade = 0;
    char LastTrend = ' ', AskTrend = ' ', BidTrend = ' ';
    int LevelCount = 0;
    char LevelKind = ' ';

    const std::string& Code() const { return code_; }

    void StoreLast(double price, double time_of_day);
    // Tick marks only when the stored value was non-zero, colouring is on and it moved.
    void StoreAsk(double value, bool tick_colours);
    void StoreBid(double value, bool tick_colours);
    // Trend mark of a last-price field: 'r' up, 't' down, 's' unchanged, 'u' none.
    void MarkLastTrend(char field_code, bool tick_colours);
    void UpdateControlChange();

    // Net change text for CO_VARNETTA ("+0.25", "-1.5"), nullopt when not computable.
    std::optional<std::string> NetChangeText() const;
    double NetChange() const;
    // Performance texts for the five reference prices, week to year; an empty text
    // clears the column.
    std::array<std::string, 5> PerformanceTexts() const;

private:
    std::string code_;
};

} // namespace velq
