/*
 * Keeps the state of one market-depth page (instrument, per-level price, volume and order cells,
 * recent trades, side totals and gauge widths) and turns each change into queued writes on the
 * page through writes_, telling the host when writes are pending. Before Bind the page is
 * inactive: cells and trades still change in memory, page writes are skipped, and a last price
 * waits in pending_last_ until Bind replays it. OnRecord sends quote updates for the current code
 * to the Imposta setters. ImpostaTitolo switches instrument and resets through Azzera, which also
 * asks for a snapshot. The stream's bid side fills the page's ask columns and the reverse.
 */
#include "depth/depth_page.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "base/numbers.h"

#include <cmath>

namespace velq {

namespace {

// Ids of the level table and the trade table in the page. Their cells are addressed by 1-based row
// and by column position.
constexpr const char* kBidAsk = "bid_ask";
constexpr const char* kPrice = "price";

// The header fields a reset shows as "-".
constexpr const char* kQuoteIds[] = {
    "CO_MARKET",   "CO_FASE",       "CO_ORA",      "CO_ULTIMO",    "CO_VAR",       "CO_QTA",
    "CO_RIFERIMENTO", "CO_UFFICIALE", "CO_CONTROLLO", "CO_APERT",  "CO_MIN",       "CO_MAX",
    "CO_CONTRATTI", "CO_CONTROVAL", "CO_QTATOT",   "CO_CHIUSURA",  "CO_DATASCAD"};

// The fields the quote path writes as they are (the grid's text of the same column).
bool IsPlainField(std::string_view column) {
    // Linear match against a fixed list. CO_VAR and CO_ULTIMO are left out because
    // ImpostaVariazione and UltimoPrezzo write them.
    for (const char* id : {"CO_ORA", "CO_QTATOT", "CO_QTA", "CO_CONTRATTI", "CO_CONTROVAL",
                           "CO_MIN", "CO_MAX", "CO_APERT", "CO_FASE", "CO_CHIUSURA",
                           "CO_CONTROLLO", "CO_RIFERIMENTO", "CO_UFFICIALE", "CO_DATASCAD",
                           "CO_MARKET"})
        if (column == id)
            return true;
    return false;
}

int Index(DepthColumn c) {
    return static_cast<int>(c);
}

// These map a page side to its columns. Callers do the swap between stream side and page side.
DepthColumn PriceColumn(DepthSide s) {
    return s == DepthSide::Ask ? DepthColumn::PrzAsk : DepthColumn::PrzBid;
}
DepthColumn VolumeColumn(DepthSide s) {
    return s == DepthSide::Ask ? DepthColumn::VolAsk : DepthColumn::VolBid;
}
DepthColumn OrdersColumn(DepthSide s) {
    return s == DepthSide::Ask ? DepthColumn::PropAsk : DepthColumn::PropBid;
}

// Returned by reference for unbound columns and out-of-range levels, so it has to outlive every
// caller.
const std::string kEmpty;

} // namespace

// writes_ starts with the three names the Call sites below use.
DepthPage::DepthPage(DepthPageHost& host, const QuoteFormatter& formatter)
    : host_(host), formatter_(formatter),
      writes_({"setBookType", "setLock", "setExpand"}) {}

std::string DepthPage::Caption() const {
    return Cp1252ToUtf8(description_) + " - Profondit\xC3\xA0 di mercato (book)";
}

// Drops the first two characters, then one leading '_' and one trailing '~': "XX_ABC~" shows
// "ABC". A code of two characters or fewer shows empty.
std::string DepthPage::DisplayCode() const {
    std::string_view c = code_;
    c = c.size() > 2 ? c.substr(2) : std::string_view();
    if (StartsWith(c, "_"))
        c.remove_prefix(1);
    if (!c.empty() && c.back() == '~')
        c.remove_suffix(1);
    return std::string(c);
}

// Zero becomes "" or "0" depending on zero_empty. Any other value goes through the formatter's
// Number.
std::string DepthPage::FourDecimals(double value, bool zero_empty) const {
    if (value == 0)
        return zero_empty ? std::string() : std::string("0");
    return formatter_.Number(value);
}

double DepthPage::ShownNumber(std::string_view text) const {
    // Texts written with the program's separators: grouping dropped, decimal made '.'.
    const char thousands = formatter_.ThousandsSeparator();
    const char decimal = formatter_.DecimalSeparator();
    // With '.' for grouping and ',' for decimals, "1.234,5" becomes "1234.5". Text that does not
    // parse, such as "-", counts as 0.
    std::string plain;
    for (const char c : Trim(text)) {
        if (thousands != '\0' && c == thousands)
            continue;
        plain += c == decimal ? '.' : c;
    }
    return ParseDouble(plain).value_or(0);
}

// Unbound columns and levels outside 0..kDepthLevels-1 read as empty rather than as the stored
// "-".
const std::string& DepthPage::CellText(DepthColumn column, int level) const {
    if (level < 0 || level >= kDepthLevels || binding_.columns[Index(column)] < 0)
        return kEmpty;
    return cells_[Index(column)][level];
}

void DepthPage::Touch() {
    // The host is told only when the page is live and something is queued.
    if (active_ && !writes_.empty())
        host_.WritesPending();
}

void DepthPage::ApplyKind() {
    if (!active_)
        return;
    // Kinds '0' and 'D' set derivative, '1' and 'A' set stock. Any other kind leaves the page's
    // book type as it was.
    if (kind_ == '0' || kind_ == 'D')
        writes_.Call("setBookType", {"derivative"});
    else if (kind_ == '1' || kind_ == 'A')
        writes_.Call("setBookType", {"stock"});
}

void DepthPage::ImpostaTitolo(std::string_view code, std::string_view description,
                              int level_count, char kind, std::string_view isin) {
    // Another instrument: what was counted and the last price belong to the old one.
    if (!EqualsNoCase(code, code_))
        prev_price_ = 0;
    // All fields are stored before ApplyKind and Azzera, which read kind_, code_ and description_.
    code_ = std::string(code);
    description_ = std::string(description);
    isin_ = std::string(isin);
    level_count_ = level_count;
    kind_ = kind;
    ApplyKind();
    host_.CaptionChanged(Caption());
    Azzera();
}

void DepthPage::Azzera() {
    // Resets the header, every cell, the totals, the gauges and the trade rows, sends the kept
    // lock and expansion state again, and asks for a fresh book.
    if (active_) {
        writes_.SetText(PageTarget::Id("CO_DESCRIZ"), Cp1252ToUtf8(description_));
        writes_.SetText(PageTarget::Id("CO_ISIN"), Cp1252ToUtf8(isin_));
        writes_.SetText(PageTarget::Id("CO_CODICE"), Cp1252ToUtf8(DisplayCode()));
        for (const char* id : kQuoteIds)
            writes_.SetText(PageTarget::Id(id), "-");
    }
    // The cells show "-" again, so the running totals start again from 0.
    for (int c = 0; c < Index(DepthColumn::Count); ++c)
        for (int level = 0; level < kDepthLevels; ++level)
            SetCell(static_cast<DepthColumn>(c), level, "-");
    ask_total_ = bid_total_ = 0;
    RedrawGauges();
    for (int row = 0; row < kDepthLevels; ++row) {
        // Trade rows go back to "-" with the "same" image and shown false. UltimoPrezzo marks a
        // row shown again only once it holds a price.
        trades_[row] = Trade{"-", same_image_, false};
        if (active_ && row < binding_.price_rows) {
            writes_.SetText(PageTarget::Cell(kPrice, row + 1, 1), "-");
            const PageTarget image = PageTarget::CellImage(kPrice, row + 1, 2);
            writes_.SetImageSource(image, same_image_);
            writes_.SetStyle(image, PageStyle::Visibility, "hidden");
            writes_.SetStyle(image, PageStyle::Display, "none");
        }
    }
    // Re-sending the kept state goes through the same checks as a user change, so ImpostaBlocco
    // can show a refusal message here too.
    ImpostaBlocco(locked_);
    ImpostaEspansione(expanded_);
    // The book is asked for once the page can show it.
    if (active_ && host_.SnapshotAllowed() && !code_.empty())
        host_.RequestSnapshot(code_);
    host_.ActiveSetChanged();
    Touch();
}

void DepthPage::ImpostaBlocco(bool locked) {
    // A lock is refused when another window already locks the same code, an unlock when another
    // window is already unlocked. The host shows why, and locked_ keeps its value.
    if (locked && host_.OtherLockedWithCode(code_))
        host_.ShowMessage("Non puoi bloccare questo book in quanto lo stesso book\n"
                          "\xC3\xA8 gi\xC3\xA0 aperto in un'altra finestra.");
    else if (!locked && host_.OtherUnlocked())
        host_.ShowMessage("Non puoi avere due finestre di book entrambe sbloccate!");
    else
        locked_ = locked;
    // A refused change puts the page back to the state kept.
    if (active_)
        writes_.Call("setLock", {locked_ ? "locked" : "unlocked"});
    Touch();
}

void DepthPage::ImpostaEspansione(bool expanded) {
    expanded_ = expanded;
    if (!active_)
        return;
    writes_.Call("setExpand", {expanded_ ? "expanded" : "unexpanded"});
    Touch();
    // LayoutApplied fires only when the binding says the page has the main div.
    if (binding_.has_div_main)
        host_.LayoutApplied();
}

// Clamps the binding to kDepthLevels rows and turns positions at or past column_count into -1, so
// every later cell write stays inside the page's table.
void DepthPage::Bind(const DepthBinding& binding) {
    binding_ = binding;
    if (binding_.level_rows > kDepthLevels)
        binding_.level_rows = kDepthLevels;
    if (binding_.price_rows > kDepthLevels)
        binding_.price_rows = kDepthLevels;
    for (int& position : binding_.columns)
        if (position >= binding_.column_count)
            position = -1;
    // Each image given in the binding replaces the current one. Images not given keep their
    // current value.
    if (binding.up_image)
        up_image_ = *binding.up_image;
    if (binding.down_image)
        down_image_ = *binding.down_image;
    if (binding.same_image)
        same_image_ = *binding.same_image;
    for (auto& column : cells_)
        column.fill("-");
    writes_.TakeScript(); // nothing written before the page was there
    active_ = true;
    // Column 0 of the trade table is numbered 1..price_rows. The border between columns 1 and 2 is
    // set to 0px.
    for (int row = 0; row < binding_.price_rows; ++row) {
        writes_.SetText(PageTarget::Cell(kPrice, row + 1, 0), std::to_string(row + 1));
        writes_.SetStyle(PageTarget::Cell(kPrice, row + 1, 1), PageStyle::BorderRight, "0px");
        writes_.SetStyle(PageTarget::Cell(kPrice, row + 1, 2), PageStyle::BorderLeft, "0px");
    }
    if (binding_.pull_mode)
        // "visible": a browser drops "inline" as a visibility and would keep the image hidden.
        writes_.SetStyle(PageTarget::Id("imgReload"), PageStyle::Visibility, "visible");
    // A window made before its page loaded could not show its book kind then.
    ApplyKind();
    Azzera();
    // A last price that arrived while inactive is replayed once, after the reset, so it lands in
    // the fresh trade list.
    if (pending_last_) {
        const auto [direction, price] = *pending_last_;
        pending_last_.reset();
        UltimoPrezzo(direction, price);
    }
}

// Handles links ending in "#padlock" or "#expander", ignoring case. A trimmed text of "1" unlocks
// or collapses, and any other text locks or expands. Other links return false.
bool DepthPage::FollowLink(std::string_view url, std::string_view lock_text,
                           std::string_view show_text) {
    const auto ends_with = [url](std::string_view tail) {
        return url.size() >= tail.size() && EqualsNoCase(url.substr(url.size() - tail.size()), tail);
    };
    if (ends_with("#padlock")) {
        ImpostaBlocco(Trim(lock_text) != "1");
        return true;
    }
    if (ends_with("#expander")) {
        ImpostaEspansione(Trim(show_text) != "1");
        return true;
    }
    return false;
}

void DepthPage::SegueRiga(std::string_view code) {
    followed_ = std::string(code);
}

// Polls the followed row. It returns 0 when there is nothing more to do (no row followed, the row
// gone, or the switch done) and kFollowRetryMs when the row has no levels yet, to ask for another
// call later.
int DepthPage::FollowTick(
    const std::function<std::optional<RowFacts>(std::string_view)>& lookup) {
    if (followed_.empty())
        return 0;
    const std::optional<RowFacts> row = lookup(followed_);
    if (!row) { // the row went away: the switch is dropped
        followed_.clear();
        return 0;
    }
    if (row->level_count <= 0)
        return kFollowRetryMs;
    followed_.clear();
    ImpostaTitolo(row->code, row->description, row->level_count, row->kind, row->isin);
    return 0;
}

void DepthPage::ImpostaCampo(std::string_view id, std::string_view text) {
    // The date 01/01/2099 is never written, so the field keeps what it shows.
    if (id == "CO_DATASCAD" && text == "01/01/2099")
        return;
    if (!active_)
        return;
    writes_.SetText(PageTarget::Id(id), Cp1252ToUtf8(text));
    Touch();
}

void DepthPage::ImpostaVariazione(std::string_view text, double value) {
    if (!active_)
        return;
    writes_.SetText(PageTarget::Id("CO_VAR"), Cp1252ToUtf8(text));
    // Zero gets the "up" class along with positive values.
    writes_.SetClass(PageTarget::Id("CO_VAR"), value >= 0 ? "val perc-up" : "val perc-down");
    Touch();
}

void DepthPage::UltimoPrezzo(char direction, double price) {
    // !(price > 0) rejects zero, negative values and NaN alike.
    if (!(price > 0))
        return;
    if (!active_) {
        pending_last_.emplace(direction, price);
        return;
    }
    // Without a direction, one is derived from the previous price: 10.5 then 10.6 gives '+', and
    // the same price gives ' '. After an instrument change prev_price_ is 0, so the first positive
    // price gives '+'.
    if (direction == '\0')
        direction = price > prev_price_ ? '+' : price < prev_price_ ? '-' : ' ';
    prev_price_ = price;
    const std::string text = FourDecimals(price, false);
    // Rows shift down by one and the oldest falls off. A row becomes shown once it holds a price
    // and stays shown until Azzera.
    for (int row = kDepthLevels - 1; row > 0; --row) {
        trades_[row].text = trades_[row - 1].text;
        trades_[row].image = trades_[row - 1].image;
        if (trades_[row].text != "-")
            trades_[row].shown = true;
    }
    trades_[0].text = text;
    trades_[0].image = direction == '+' ? up_image_ : direction == '-' ? down_image_ : same_image_;
    trades_[0].shown = true;
    // A trade is recorded as side 'T' at level -1, with volume and orders 0.
    if (recorder_)
        recorder_({'T', -1, price, 0, 0});
    if (!active_)
        return;
    writes_.SetText(PageTarget::Id("CO_ULTIMO"), text);
    for (int row = 0; row < binding_.price_rows; ++row) {
        writes_.SetText(PageTarget::Cell(kPrice, row + 1, 1), trades_[row].text);
        const PageTarget image = PageTarget::CellImage(kPrice, row + 1, 2);
        writes_.SetImageSource(image, trades_[row].image);
        // Only shown rows are made visible. Hidden rows are left as Azzera set them.
        if (trades_[row].shown) {
            writes_.SetStyle(image, PageStyle::Visibility, "visible");
            writes_.SetStyle(image, PageStyle::Display, "inline");
        }
    }
    Touch();
}

void DepthPage::SetCell(DepthColumn column, int level, std::string_view text) {
    const int position = binding_.columns[Index(column)];
    // Empty text is ignored, so a cell is never empty. Cells are kept for all kDepthLevels, but
    // only levels below level_rows are written to the page.
    if (position < 0 || level < 0 || level >= kDepthLevels || text.empty())
        return;
    cells_[Index(column)][level] = std::string(text);
    if (active_ && level < binding_.level_rows)
        writes_.SetText(PageTarget::Cell(kBidAsk, level + 1, position), Cp1252ToUtf8(text));
}

void DepthPage::ImpostaPrezzo(DepthSide side, int level, std::string_view text) {
    SetCell(PriceColumn(side), level, text);
    Touch();
}

void DepthPage::ImpostaVolume(DepthSide side, int level, std::string_view text) {
    const DepthColumn column = VolumeColumn(side);
    if (binding_.columns[Index(column)] < 0 || level < 0 || level >= kDepthLevels ||
        text.empty())
        return;
    // The total moves by the difference between the new and old cell: with '.' grouping, old
    // "1.000" and new "1.500" add 500. The old text has to be read before SetCell replaces it.
    double& total = side == DepthSide::Ask ? ask_total_ : bid_total_;
    total += ShownNumber(text) - ShownNumber(cells_[Index(column)][level]);
    SetCell(column, level, text);
    RedrawGauges();
    Touch();
}

void DepthPage::ImpostaLivello(DepthSide side, int level, double price, double volume,
                               double orders) {
    if (level < 0 || level >= kDepthLevels)
        return;
    ImpostaPrezzo(side, level, FourDecimals(price, false));
    // A level without volume shows "-": the cell says what the total counts.
    ImpostaVolume(side, level, volume == 0 ? std::string("-") : FourDecimals(volume, true));
    // Only kind '1' fills the orders columns.
    if (kind_ == '1')
        SetCell(OrdersColumn(side), level, FourDecimals(orders, true));
    if (recorder_)
        recorder_({side == DepthSide::Ask ? 'A' : 'B', level, price, volume, orders});
    Touch();
}

void DepthPage::ImpostaBook(const QuoteBook& book) {
    // The stream's bid side fills the page's "_ask" columns and the other way round.
    for (int level = 0; level < kDepthLevels; ++level) {
        // Levels beyond QuoteBook::kLevels are reset to "-" in every column.
        if (level < QuoteBook::kLevels) {
            ImpostaLivello(DepthSide::Ask, level, book.bid_price[level], book.bid_volume[level],
                           book.bid_size[level]);
            ImpostaLivello(DepthSide::Bid, level, book.ask_price[level], book.ask_volume[level],
                           book.ask_size[level]);
            continue;
        }
        for (int c = 0; c < Index(DepthColumn::Count); ++c)
            SetCell(static_cast<DepthColumn>(c), level, "-");
    }
    // The totals are what the cells now show.
    ask_total_ = bid_total_ = 0;
    // The totals are rebuilt from the cells instead of the running sums ImpostaVolume kept.
    for (int level = 0; level < kDepthLevels; ++level) {
        ask_total_ += ShownNumber(CellText(DepthColumn::VolAsk, level));
        bid_total_ += ShownNumber(CellText(DepthColumn::VolBid, level));
    }
    RedrawGauges();
    Touch();
}

void DepthPage::RedrawGauges() {
    const double a = ask_total_, b = bid_total_;
    if (a + b > 0) {
        // The bid share is rounded to a whole percent and ask takes the rest, so the two add to
        // 100: ask 300 and bid 700 give bid 70% and ask 30%. With both totals at 0, ask shows
        // 100%.
        const long n = std::lrint(std::nearbyint(100.0 * b / (a + b)));
        gauge_bid_ = std::to_string(n) + "%";
        gauge_ask_ = std::to_string(100 - n) + "%";
    } else {
        gauge_ask_ = "100%";
        gauge_bid_ = "0%";
    }
    if (!active_ || !binding_.has_gauges)
        return;
    writes_.SetStyle(PageTarget::Id("gauge_ask"), PageStyle::Width, gauge_ask_);
    writes_.SetStyle(PageTarget::Id("gauge_bid"), PageStyle::Width, gauge_bid_);
}

void DepthPage::OnRecord(const QuoteRecord& record) {
    // Records for other codes, or any record before an instrument is set, are ignored. The code
    // match ignores case.
    if (code_.empty() || !EqualsNoCase(record.code, code_))
        return;
    for (const QuoteUpdate& u : record.updates) {
        switch (u.field) {
        case QuoteField::ChangePct:
            ImpostaVariazione(FourDecimals(u.number, false), u.number);
            break;
        case QuoteField::Last:
            UltimoPrezzo('\0', u.number);
            break;
        case QuoteField::Bid:
            // Top-of-book fields fill level 0 of the opposite page side. Updates flagged from_book
            // are skipped here.
            if (!u.from_book)
                ImpostaPrezzo(DepthSide::Ask, 0, u.text.view());
            break;
        case QuoteField::BidVolume:
            if (!u.from_book)
                ImpostaVolume(DepthSide::Ask, 0, u.text.view());
            break;
        case QuoteField::Ask:
            if (!u.from_book)
                ImpostaPrezzo(DepthSide::Bid, 0, u.text.view());
            break;
        case QuoteField::AskVolume:
            if (!u.from_book)
                ImpostaVolume(DepthSide::Bid, 0, u.text.view());
            break;
        case QuoteField::BookLevel:
            // Mark 'B' goes to the page's ask side and anything else to the bid side, with price,
            // volume and orders in number, number2 and number3.
            ImpostaLivello(u.mark == 'B' ? DepthSide::Ask : DepthSide::Bid, u.level, u.number,
                           u.number2, u.number3);
            break;
        case QuoteField::Book:
            if (u.book != nullptr)
                ImpostaBook(*u.book);
            break;
        default:
            // Any other field is written as plain text only when its column name is on the plain
            // list.
            if (const std::string_view name = QuoteColumnName(u.column); IsPlainField(name))
                ImpostaCampo(name, u.text.view());
            break;
        }
    }
}

} // namespace velq
