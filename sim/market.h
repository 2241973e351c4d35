#pragma once
// The live market: per-instrument quote state that moves one event at a time (trades, best
// bid/ask changes, book level changes, phase changes), and the quote records that carry it.
// Records use the compact field grammar clients decode: 'a' + code, then fields introduced by
// lower-case letters. Two texts are built per event: one for plain subscribers and one for
// subscribers of the book (code ending with '!'), which carries 'j' and 'zA'/'zB' instead of
// the single best levels.
#include "calendar.h"
#include "price_path.h"
#include "universe.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace velq::sim {

struct BookLevel {
    double price = 0;
    std::int64_t volume = 0;
    int orders = 0;
};

struct LiveQuote {
    double last = 0, prev_close = 0, open = 0, high = 0, low = 0, turnover = 0;
    std::int64_t last_qty = 0, total_volume = 0, trades = 0;
    std::int64_t last_trade_time = 0; // wall seconds; 0 before the first trade
    char trend = 'u';
    char phase = 'N';
    std::array<BookLevel, 5> bids{}, asks{};
    std::array<double, 5> refs{}; // week, month, 3 months, 6 months, year ago
    double year_low = 0, year_high = 0;
    // What the price histories need of today's live trading.
    std::vector<Bar> live_minutes;
    std::deque<Tick> live_ticks;
};

struct MarketEvent {
    std::size_t inst = 0;
    std::string plain;   // empty when plain subscribers get nothing (deep book change)
    std::string book;    // empty unless asked for
    std::string scratch; // reused between events
};

class Market {
public:
    Market(const Universe& universe, const PricePath& path, std::uint64_t seed,
           const CivilTime& start);

    std::size_t size() const { return quotes_.size(); }
    const LiveQuote& quote(std::size_t inst) const {
        Init(inst);
        return quotes_[inst];
    }
    std::int64_t start_seconds() const { return start_seconds_; }

    // Full record of an instrument's current state.
    void AppendSnapshot(std::string& out, std::size_t inst, bool with_book) const;
    // Moves the instrument by one event at wall time `now` and fills the plain record text, and
    // the book one when `with_book`. Without it, deep book changes produce no text at all.
    void Step(std::size_t inst, const CivilTime& now, MarketEvent& event, bool with_book = true);
    // A uniformly chosen index of `candidates` (which must not be empty).
    std::size_t Pick(const std::vector<std::size_t>& candidates);

    static constexpr std::size_t kMaxLiveTicks = 4000;

private:
    void AppendCode(std::string& out, std::size_t inst) const;
    void AppendPrice(std::string& out, std::size_t inst, double price) const;
    void AppendBest(std::string& out, std::size_t inst) const;
    void AppendBook(std::string& out, std::size_t inst) const;
    void AppendChange(std::string& out, const LiveQuote& q) const;
    void Init(std::size_t inst) const;
    void RebuildBook(std::size_t inst, double mid) const;
    void Trade(std::size_t inst, const CivilTime& now, MarketEvent& event, bool with_book);
    std::uint64_t Next() const;

    const Universe& universe_;
    const PricePath& path_;
    // Filled on first use of each instrument (see Init), hence mutable.
    mutable std::vector<LiveQuote> quotes_;
    mutable std::vector<std::uint8_t> ready_;
    mutable std::uint64_t rng_state_;
    std::int64_t start_seconds_;
    CivilTime start_;
};

} // namespace velq::sim
