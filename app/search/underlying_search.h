#pragma once
// A search by underlying on the service's search page: which kind a menu asks for, which
// field takes the ISIN, and the wait for the page's search frame (one try a second, three
// retries, then the request is dropped).
#include <chrono>
#include <string>
#include <string_view>

namespace velq {

// "Cerca Options": index options for codes starting "CB" (any case), else stock options.
int OptionsSearchKind(std::string_view code);

// The search frame's field for an underlying's ISIN, by kind 2..5; empty for other kinds.
std::string_view UnderlyingInputId(int kind);

class UnderlyingSearch {
public:
    static constexpr std::chrono::milliseconds kRetryInterval{1000};
    static constexpr int kMaxRetries = 3;

    enum class Step {
        Run,     // the page's elements are there: run the search now
        Wait,    // (re)start the one-second timer
        Dropped, // the page never showed its search frame
        Idle,    // nothing pending
    };

    // A new search; any pending one is replaced.
    Step Start(int kind, std::string isin, bool elements_known);
    // The timer's tick.
    Step Tick(bool elements_known);
    void Cancel() { pending_ = false; }

    bool Pending() const { return pending_; }
    int Kind() const { return kind_; }
    const std::string& Isin() const { return isin_; }
    int Tries() const { return tries_; }

private:
    bool pending_ = false;
    int kind_ = 0;
    std::string isin_;
    int tries_ = 0;
};

} // namespace velq
