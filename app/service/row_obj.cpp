#include "service/row_obj.h"

#include "base/numbers.h"

#include <cmath>

namespace velq {

TRowObj::TRowObj(std::string code, bool /*book*/, std::string description)
    : Description(std::move(description)), code_(std::move(code)) {
    if (code_.size() >= 2 && code_[0] == 'F' && code_[1] == 'C')
        LevelKind = 'F';
}

void TRowObj::StoreLast(double price, double time_of_day) {
    Last = price;
    LastTime = time_of_day;
    UpdateControlChange();
}

namespace {
void StoreWithTick(double& stored, double value, bool tick_colours, int& fade, char& trend) {
    if (stored != 0 && tick_colours && value != stored) {
        fade = TRowObj::kFadeSteps;
        trend = value > stored ? '+' : '-';
    }
    stored = value;
}
} // namespace

void TRowObj::StoreAsk(double value, bool tick_colours) {
    StoreWithTick(Ask, value, tick_colours, AskFade, AskTrend);
}

void TRowObj::StoreBid(double value, bool tick_colours) {
    StoreWithTick(Bid, value, tick_colours, BidFade, BidTrend);
}

void TRowObj::MarkLastTrend(char field_code, bool tick_colours) {
    switch (field_code) {
    case 'r':
        LastTrend = '+';
        break;
    case 't':
        LastTrend = '-';
        break;
    case 's':
        LastTrend = '=';
        break;
    default:
        LastTrend = ' ';
        break;
    }
    if (tick_colours && (LastTrend == '+' || LastTrend == '-'))
        LastFade = kFadeSteps;
}

void TRowObj::UpdateControlChange() {
    if (Last != 0 && ControlPrice != 0)
        ControlChangePct = (Last - ControlPrice) / ControlPrice * 100.0;
}

double TRowObj::NetChange() const {
    const double price = Last != 0 ? Last : Open;
    return price - PrevClose;
}

std::optional<std::string> TRowObj::NetChangeText() const {
    const double price = Last != 0 ? Last : Open;
    if (PrevClose == 0 || price == 0)
        return std::nullopt;
    std::string text = FormatFixed(price - PrevClose, 4);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    if (price - PrevClose > 0 && text != "0")
        text.insert(text.begin(), '+');
    return text;
}

std::array<std::string, 5> TRowObj::PerformanceTexts() const {
    const double price = Last != 0 ? Last : (Open != 0 ? Open : PrevClose);
    const double refs[5] = {RefWeek, RefMonth, Ref3Months, Ref6Months, RefYear};
    std::array<std::string, 5> out;
    for (int i = 0; i < 5; ++i) {
        if (refs[i] == 0)
            continue;
        const double perf = (price / refs[i] - 1.0) * 100.0;
        std::string text = FormatFixed(perf, 2);
        if (text == "-0.00")
            text = "0.00";
        if (text.front() != '-')
            text.insert(text.begin(), '+');
        out[static_cast<std::size_t>(i)] = text;
    }
    return out;
}

} // namespace velq
