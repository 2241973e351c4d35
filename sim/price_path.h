#pragma once
// Deterministic price paths: one daily close per business day since 2010-01-04 (a
// mean-reverting log walk), daily bars around it, and for any day a 09:00-17:30 path of
// minute bars and single trades that joins that day's open to its close. Everything is a
// function of the seed, the instrument and the date, so histories and live quotes agree.
#include "universe.h"

#include <cstdint>
#include <vector>

namespace velq::sim {

constexpr int kSessionOpenMinute = 9 * 60;
constexpr int kSessionMinutes = 510; // 09:00 .. 17:30

struct Bar {
    std::int64_t time = 0; // wall seconds of the bar start
    double open = 0, high = 0, low = 0, close = 0, average = 0;
    std::int64_t volume = 0;
};

struct Tick {
    std::int64_t time = 0; // wall seconds
    double price = 0;
    std::int64_t volume = 0;
};

class PricePath {
public:
    PricePath(const Universe& universe, std::uint64_t seed);

    static std::int64_t OriginDay();
    // Business days from the origin up to `day` (a weekend maps to the Friday before); -1
    // before the origin.
    static std::int64_t BusinessIndex(std::int64_t day);

    double Close(std::size_t inst, std::int64_t day) const;
    // Daily bar of a business day (time = midnight of that day).
    Bar Daily(std::size_t inst, std::int64_t day) const;
    // Minute bars of a business day's session (kSessionMinutes of them).
    std::vector<Bar> Minutes(std::size_t inst, std::int64_t day) const;
    // Trades of one minute bar (1..4 trades from its open to its close).
    std::vector<Tick> Trades(std::size_t inst, const Bar& minute_bar) const;
    // Price of the path at a minute of the session of `day` (clamped to the session).
    double PriceAt(std::size_t inst, std::int64_t day, int minute_of_day) const;

    double RoundToTick(std::size_t inst, double price) const;

private:
    double Noise(std::size_t inst, std::int64_t a, std::int64_t b, std::uint64_t salt) const;
    std::uint64_t Hash(std::size_t inst, std::int64_t a, std::int64_t b, std::uint64_t salt) const;

    const Universe& universe_;
    std::uint64_t seed_;
    mutable std::vector<std::vector<double>> log_closes_; // per instrument, by business index
};

} // namespace velq::sim
