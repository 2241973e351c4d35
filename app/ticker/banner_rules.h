#pragma once
// The banner above the tables: which page it shows, when a page that did not prove complete
// ("esito-ok" missing) is loaded again, and what the web ticker's "trick" element names.
// Plain C++: the panel asks, these answer.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velq {

// What the user chose for the web ticker (saved with the workspace).
struct TickerSettings {
    bool show_ticker = true; // ShowTicker: the web ticker, else the banner page
    int theme = 1;           // TickerTheme: 0 dark, 1 light
    int full_name = 0;       // TickerFullName: 0 full names, 1 ticker codes only
    bool time = false;       // TickerTime
    bool logo = true;        // TickerLogo
    int row1 = 0, row2 = 3;  // TickerRow1/2: FTSE Mib, It Star, It Mid Cap, It All-Share, Indici
    bool operator==(const TickerSettings&) const = default;
};

// The banner's addresses from the session (_Ticker, _Banner) and _NoBanner.
struct BannerAddresses {
    std::string ticker;
    std::string banner;
    bool no_banner = false;
};

// The address to load: the ticker's when it is wanted and set, else the banner's (either may
// be empty: nothing to load).
const std::string& BannerPageAddress(const BannerAddresses& a, bool show_ticker);
// The web ticker is what the banner shows.
bool ShowsTicker(const BannerAddresses& a, bool show_ticker);

// The panel's height: 73 pixels, 72 on screens above 96 dots per inch.
int BannerHeight(double logical_dpi);

// A page that loaded without "esito-ok" is loaded again after 10 s, then 20 s, 40 s... at most
// 5 minutes apart; a complete page (or a new choice of page) starts again from 10 s.
class BannerRecheck {
public:
    static constexpr std::chrono::milliseconds kFirst{10000};
    static constexpr std::chrono::milliseconds kMost{300000};

    // A load finished; returns the wait before the next load, or nothing when the page was
    // complete.
    std::optional<std::chrono::milliseconds> Loaded(bool complete);
    // The user or the session chose a page: the next failure waits kFirst again.
    void Reset() { next_ = kFirst; }
    std::chrono::milliseconds Next() const { return next_; }

private:
    std::chrono::milliseconds next_ = kFirst;
};

// The instrument the ticker's "trick" text names ("code|form-encoded description"); the
// description is UTF-8 when valid, else cp1252, and comes out in cp1252.
struct TickerInstrument {
    std::string code;
    std::string description;
};
std::optional<TickerInstrument> ReadTrick(std::string_view text);

} // namespace velq
