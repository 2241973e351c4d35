#pragma once
// One market-depth page as operations: the program's side of the page contract (ids, cells,
// page functions, links) kept as state, with every change queued as a page write. The window
// (depth/ui) runs the writes once per frame, binds the page, asks the other windows for the
// lock rules and shows the messages. QtCore-free: tested and benchmarked without a browser.
//
// The page's "_ask" columns show the best-bid side of the stream (f, g, zB levels) and its
// "_bid" columns the best-ask side (h, i, zA levels): that crossing is part of the contract.
#include "quotes/quote_formatter.h"
#include "quotes/quote_record.h"
#include "web/page_writes.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

namespace velq {

// The page's columns of the level table, in contract order.
enum class DepthColumn { PropAsk, VolAsk, PrzAsk, PropBid, VolBid, PrzBid, Count };
// The two sides as the page names them.
enum class DepthSide { Ask, Bid };

inline constexpr int kDepthLevels = 10;

// What binding found in the page (read by the window's binding script).
struct DepthBinding {
    bool has_div_main = false;
    int div_width = 0, div_height = 0;
    int column_count = 0;
    std::array<int, static_cast<int>(DepthColumn::Count)> columns{-1, -1, -1, -1, -1, -1};
    int level_rows = 0; // bound rows of bid_ask after the header (0..10)
    int price_rows = 0; // bound rows of the trade list (0..10)
    std::optional<std::string> up_image, down_image, same_image;
    bool has_gauges = false;
    bool pull_mode = false;
};

// What a depth page needs from the program around it.
class DepthPageHost {
public:
    virtual ~DepthPageHost() = default;
    // Lock rules: another window of the same code is locked / another window is unlocked.
    virtual bool OtherLockedWithCode(std::string_view code) const = 0;
    virtual bool OtherUnlocked() const = 0;
    // A non-modal message (caption "Attenzione").
    virtual void ShowMessage(const std::string& text) = 0;
    // The page has writes to run (the window schedules a frame).
    virtual void WritesPending() = 0;
    // The caption changed.
    virtual void CaptionChanged(const std::string& caption) = 0;
    // The expanded state was applied: size the window to the page's main block.
    virtual void LayoutApplied() = 0;
    // The profile grants book snapshots: "XS+code!" (the window sends it).
    virtual bool SnapshotAllowed() const = 0;
    virtual void RequestSnapshot(const std::string& code) = 0;
    // The instrument or the state changed: the next active-set cycle looks again.
    virtual void ActiveSetChanged() = 0;
};

class DepthPage final : public QuoteSink {
public:
    DepthPage(DepthPageHost& host, const QuoteFormatter& formatter);

    // ---- what the scenario and the active set read
    const std::string& Code() const { return code_; }
    const std::string& Description() const { return description_; }
    const std::string& Isin() const { return isin_; }
    int LevelCount() const { return level_count_; }
    char BookKind() const { return kind_; }
    bool Locked() const { return locked_; }
    bool Expanded() const { return expanded_; }
    bool Active() const { return active_; }
    std::string Caption() const;

    // ---- operations
    void ImpostaTitolo(std::string_view code, std::string_view description, int level_count,
                       char kind, std::string_view isin);
    void Azzera();
    void ImpostaBlocco(bool locked);
    void ImpostaEspansione(bool expanded);
    // The page was loaded and read: from now on the page is written.
    void Bind(const DepthBinding& binding);
    // A link of the page: "#padlock" or "#expander" with the texts of lockBook / showPrice.
    // True when the address was one of the two.
    bool FollowLink(std::string_view url, std::string_view lock_text,
                    std::string_view show_text);
    // Followed-row switching: the window keeps the code, not the row, and looks it up at the
    // tick. Returns the next delay in ms (0: nothing pending).
    void SegueRiga(std::string_view code);
    struct RowFacts {
        std::string code, description, isin;
        int level_count = 0;
        char kind = ' ';
        double last = 0;       // the row's last price and its trend mark
        char last_trend = ' ';
    };
    // `lookup` finds the row of a code in the grid (nullopt: the row is gone).
    int FollowTick(const std::function<std::optional<RowFacts>(std::string_view)>& lookup);
    const std::string& FollowedCode() const { return followed_; }
    static constexpr int kFollowDelayMs = 500;
    static constexpr int kFollowRetryMs = 1500;

    // ---- entry points of the quote path
    void ImpostaCampo(std::string_view id, std::string_view text);
    void ImpostaVariazione(std::string_view text, double value);
    void UltimoPrezzo(char direction, double price); // direction '\0': from PrevPrice
    void ImpostaPrezzo(DepthSide side, int level, std::string_view text);
    void ImpostaVolume(DepthSide side, int level, std::string_view text);
    void ImpostaLivello(DepthSide side, int level, double price, double volume, double orders);
    void ImpostaBook(const QuoteBook& book);

    void OnRecord(const QuoteRecord& record) override;

    // ---- state for the window, the recorder and tests
    double AskColumnTotal() const { return ask_total_; }
    double BidColumnTotal() const { return bid_total_; }
    double PrevPrice() const { return prev_price_; }
    // The text the program last wrote into a level cell ("" when the page has no such column).
    const std::string& CellText(DepthColumn column, int level) const;
    const std::string& TradeText(int row) const { return trades_[row].text; }
    std::string GaugeAsk() const { return gauge_ask_; }
    std::string GaugeBid() const { return gauge_bid_; }
    PageWrites& Writes() { return writes_; }

    // A level change or trade, for "Registra book" (side 'A'/'B' of the page; level -1: trade).
    struct Change {
        char side;
        int level;
        double price, volume, orders;
    };
    void SetRecorder(std::function<void(const Change&)> recorder) {
        recorder_ = std::move(recorder);
    }

private:
    struct Trade {
        std::string text = "-";
        std::string image;
        bool shown = false;
    };

    std::string DisplayCode() const;
    std::string FourDecimals(double value, bool zero_empty) const;
    void ApplyKind();
    void SetCell(DepthColumn column, int level, std::string_view text);
    void RedrawGauges();
    void ClearLevels();
    void Touch();
    double ShownNumber(std::string_view text) const;

    DepthPageHost& host_;
    const QuoteFormatter& formatter_;
    PageWrites writes_;

    std::string code_, description_, isin_;
    int level_count_ = 0;
    char kind_ = ' ';
    bool locked_ = true;
    bool expanded_ = false;
    bool active_ = false;
    DepthBinding binding_;

    double prev_price_ = 0;
    double ask_total_ = 0, bid_total_ = 0;
    std::array<std::array<std::string, kDepthLevels>, static_cast<int>(DepthColumn::Count)>
        cells_;
    std::array<Trade, kDepthLevels> trades_;
    std::string up_image_ = "about:blank", down_image_ = "about:blank",
                same_image_ = "about:blank";
    std::string gauge_ask_, gauge_bid_;
    std::string followed_;
    // A price given before the page was bound, shown once it is.
    std::optional<std::pair<char, double>> pending_last_;
    std::function<void(const Change&)> recorder_;
};

} // namespace velq
