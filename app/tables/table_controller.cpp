/*
 * Drives one watchlist table: it loads a table file into the row store, merges basket entries from
 * the shared subset cache, saves a snapshot back, applies row edits and sends auto-insert, sort
 * and snapshot requests through the service port. CaricaTabella saves the table shown so far,
 * resets every per-table field, applies the document, appends the filtered rows, and then either
 * asks the server to sort or requests a snapshot of the visible rows. While a table has subsets,
 * every row edit returns Managed and leaves the rows alone. Pending requests live in requests_; a
 * new request cancels pending ones of the same type, and handlers call ReapLater, which frees
 * finished requests on a later event.
 */
#include "tables/table_controller.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/ole_date.h"
#include "tables/active_set.h"
#include "tables/table_file.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

namespace velq {

// Defined here for the extern declaration in the included header, which gives this const object
// external linkage.
const char* const kManagedTableMessage =
    "In questa tabella, la lista dei titoli è gestita in automatico dal sistema.\r\n"
    "Pertanto non è possibile aggiungere, rimuovere o spostare titoli.\r\n\r\n"
    "Se si desidera farlo, disattivare l'inserimento automatico:\r\n"
    "clic destro sulla tabella, selezionare Proprietà tabella, disattivare Inserimento\r\n"
    "automatico e deselezionare tutti i Panieri.";

namespace {

namespace fs = std::filesystem;

// Only the first "%d" is replaced, and a pattern without one comes back unchanged; for example
// "Eliminati: %d" with 3 gives "Eliminati: 3".
std::string WithCount(const char* pattern, int n) {
    std::string text(pattern);
    const auto at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(n));
    return text;
}

} // namespace

// quote_sink_ is a member, so its address is registered here and must be removed in the destructor
// before the member is destroyed.
TableController::TableController(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    if (setup_.quotes != nullptr)
        setup_.quotes->Add(&quote_sink_);
}

TableController::~TableController() {
    if (setup_.quotes != nullptr)
        setup_.quotes->Remove(&quote_sink_);
}

// The rows and the quote sink both address cells by the catalogue, so they are updated together.
void TableController::SetCatalogue(const ColumnCatalogue& catalogue) {
    rows_.SetSpecialColumns(SpecialColumnsOf(catalogue));
    quote_sink_.SetCatalogue(catalogue);
}

// Every status text is UTF-8 and reaches the grid only through the statusMessage signal.
void TableController::Status(const std::string& text) {
    emit statusMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// An injected clock takes precedence; otherwise the current time as an OLE date is floored to the
// whole day, so comparisons with subset_update_ work day by day.
double TableController::Today() const {
    if (setup_.today)
        return setup_.today();
    return std::floor(OleDateFromUnixMs(QDateTime::currentMSecsSinceEpoch()));
}

// Without a view, the last saved top_index_ is used; the max turns the unset value -1 into row 0.
int TableController::FirstVisible() const {
    if (view_)
        return view_->FirstVisibleRow();
    return std::max(top_index_, 0);
}

// Emits only on the false-to-true change, so a run of edits signals once; SalvaTabella emits the
// change back to false.
void TableController::SetModified() {
    if (!modified_) {
        modified_ = true;
        emit modifiedChanged(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

void TableController::ApplyDocument(const TableDocument& doc,
                                    std::vector<InstrumentEntry>& basket_rows, bool& from_basket,
                                    bool& market) {
    // Only the optional fields present in the document override the defaults that CaricaTabella
    // has just set.
    if (doc.sort_column)
        sort_column_ = *doc.sort_column;
    if (doc.sort_direction)
        sort_direction_ = *doc.sort_direction;
    subsets_ = doc.subsets;
    // Market criteria are not baskets and only flag the table for auto-insert. A basket missing
    // from the cache is skipped, so from_basket stays false when no basket has been received yet.
    for (const std::string& subset : subsets_) {
        if (IsMarketCriterion(subset)) {
            market = true;
            continue;
        }
        const std::vector<std::string>* entries = setup_.subsets->Find(subset);
        if (!entries)
            continue;
        from_basket = true;
        for (const std::string& item : *entries) {
            // Items that SplitEntry cannot split are skipped.
            auto entry = SplitEntry(item);
            if (!entry)
                continue;
            // A linear search without case keeps the first occurrence, so a code found in two
            // baskets appears once, with the description from the first basket.
            const bool seen =
                std::any_of(basket_rows.begin(), basket_rows.end(), [&](const InstrumentEntry& e) {
                    return EqualsNoCase(e.code, entry->code);
                });
            if (!seen)
                basket_rows.push_back(std::move(*entry));
        }
    }
    // Unlike the sort fields, these are always taken from the document.
    columns_ = doc.columns;
    appearance_ = doc.appearance;
    top_index_ = doc.top_index;
    subset_update_ = doc.subset_update;
}

// Codes that fail IsSafeCode are counted and dropped, and the rest are appended in chunks of 1000.
// For example, 2500 accepted entries are appended as 1000, 1000 and 500, with statuses at 1000
// (40%), 2000 (80%) and 2500 (100%). No progress is shown at or below 1000 rows.
void TableController::AppendChecked(const std::vector<InstrumentEntry>& entries) {
    std::vector<InstrumentEntry> accepted;
    accepted.reserve(entries.size());
    int rejected = 0;
    for (const InstrumentEntry& entry : entries) {
        // Codes from files, pages and the service go into protocol lines later.
        if (IsSafeCode(entry.code))
            accepted.push_back(entry);
        else
            ++rejected;
    }
    // Large fills report progress every 1000 rows.
    constexpr std::size_t kChunk = 1000;
    for (std::size_t done = 0; done < accepted.size(); done += kChunk) {
        const std::size_t end = std::min(accepted.size(), done + kChunk);
        rows_.Append(std::vector<InstrumentEntry>(accepted.begin() + static_cast<long>(done),
                                                  accepted.begin() + static_cast<long>(end)));
        if (accepted.size() > kChunk) {
            // The multiplication is done in size_t before the cast, so large counts do not
            // overflow an int.
            const int percent = static_cast<int>(end * 100 / accepted.size());
            Status(std::to_string(end) + " titoli (" + std::to_string(percent) + "%)");
        }
    }
    if (rejected > 0)
        Status(WithCount("Scartati %d codici non validi", rejected));
}

void TableController::CaricaTabella(const std::string& name) {
    // The table shown so far is saved under its own name, which is why this call comes before
    // name_ is overwritten.
    SalvaTabella();
    Status("Caricamento tabella...");
    // Sort answers refer to the rows of the table they were asked for.
    for (auto& request : requests_)
        if (dynamic_cast<SortRequest*>(request.get()))
            request->Cancel();
    // The cancelled requests are freed later, because one of them may be the caller on the stack.
    ReapLater();

    name_ = name;
    modified_ = false;
    unreadable_ = false;
    // This differs from Forget, which sets -1: a basket table with no stored sort column is
    // therefore sorted on column 0 by the server after loading.
    sort_column_ = 0;
    sort_direction_ = 0;
    subsets_.clear();
    subset_update_ = 0;
    top_index_ = -1;
    columns_.clear();
    // The template appearance is what a missing or unreadable file ends up showing.
    appearance_ = setup_.store->TemplateAppearance();

    std::vector<InstrumentEntry> basket_rows;
    bool from_basket = false, market = false;
    TableDocument doc;
    const auto path = setup_.store->PathFor(name);
    // An invalid name clears name_, so no later save writes anywhere.
    if (!path) {
        Status(InvalidNameMessage(name));
        name_.clear();
    } else {
        TableLoadResult loaded = LoadTableFile(*path);
        switch (loaded.status) {
        case TableLoadStatus::Loaded:
            doc = std::move(loaded.doc);
            ApplyDocument(doc, basket_rows, from_basket, market);
            break;
        case TableLoadStatus::Missing:
            // Nothing of the previous table may survive into this one.
            break;
        // The flag makes SalvaTabella keep the bad file unless the user changes the table.
        case TableLoadStatus::Unreadable:
        case TableLoadStatus::Invalid:
            unreadable_ = true;
            Status(loaded.error);
            break;
        }
    }

    // The highlight mode is set before rows are added so that new rows use it.
    rows_.SetHighlightMode(appearance_.highlight_mode);
    rows_.Clear();
    // Basket rows come first, followed by the document's own instruments.
    basket_rows.insert(basket_rows.end(), doc.instruments.begin(), doc.instruments.end());
    AppendChecked(basket_rows);
    emit tableLoaded();

    // Auto-insert runs when a market criterion is present and either no basket was cached or the
    // last update was on an earlier day. For example, subset_update_ 45000.7 and today 45001.2
    // floor to 45000 < 45001, so a request is sent.
    if (market && (!from_basket || std::floor(Today()) > std::floor(subset_update_))) {
        RichiediAutoInsert();
        // Stamping the date and marking the table modified makes the next save persist it, so the
        // same day does not ask again.
        subset_update_ = Today();
        SetModified();
    }
    // The saved position is restored only when it is inside the loaded rows.
    if (view_ && top_index_ >= 0 && top_index_ < rows_.size())
        view_->ScrollToRow(top_index_);

    if (from_basket && sort_column_ >= 0) {
        // The answer flips the direction back.
        sort_direction_ = -sort_direction_;
        OrdinaSulServer(sort_column_);
        emit activeSetResetWanted();
    } else {
        RichiediSnapshot();
    }
    Status(WithCount("Numero titoli in tabella: %d", rows_.size()));
}

TableDocument TableController::Snapshot() const {
    TableDocument doc;
    doc.sort_column = sort_column_;
    doc.sort_direction = sort_direction_;
    doc.subsets = subsets_;
    doc.instruments = rows_.Entries();
    doc.has_columns = true;
    doc.columns = columns_;
    doc.appearance = appearance_;
    // An empty table stores -1; otherwise the current first visible row is stored.
    doc.top_index = rows_.empty() ? -1 : FirstVisible();
    doc.subset_update = subset_update_;
    return doc;
}

bool TableController::SalvaTabella() {
    // Returns true when there is nothing to do, so callers treat a disabled save or no table as
    // success.
    if (!save_allowed_ || name_.empty())
        return true;
    if (!modified_) {
        // An unreadable file is kept as it is unless the user changed the table.
        if (unreadable_ || rows_.empty() || FirstVisible() == top_index_)
            return true;
    }
    const auto path = setup_.store->PathFor(name_);
    if (!path)
        return false;
    std::error_code ec;
    // Before an unreadable file is overwritten, it is renamed to the first free name among
    // .unreadable, .unreadable2, .unreadable3 and so on.
    if (unreadable_ && fs::exists(*path, ec)) {
        fs::path aside = *path;
        aside += ".unreadable";
        // exists with an error code returns false on failure, which also ends the search.
        for (int n = 2; fs::exists(aside, ec); ++n) {
            aside = *path;
            aside += ".unreadable" + std::to_string(n);
        }
        fs::rename(*path, aside, ec);
        // A failed rename aborts the save, so the unreadable file is never overwritten.
        if (ec) {
            Status("Error saving xml file (" + ec.message() + ")");
            return false;
        }
    }
    unreadable_ = false;
    const TableDocument doc = Snapshot();
    std::string error;
    if (!SaveTableFile(*path, doc, &error)) {
        Status(error);
        return false;
    }
    // A failed publish is only reported; the local write still counts as a successful save.
    if (!setup_.store->Publish(name_))
        Status("Tabella " + name_ + " non memorizzata sul servizio");
    // Remembering the saved top row keeps an unscrolled, unchanged table from being saved again.
    top_index_ = doc.top_index;
    modified_ = false;
    emit modifiedChanged(false);
    return true;
}

void TableController::Unload() {
    // Forget itself never saves, so saving has to happen first.
    SalvaTabella();
    Forget();
}

void TableController::Forget() {
    // List requests of a deleted table must not write it back.
    for (auto& request : requests_)
        request->Cancel();
    ReapLater();
    name_.clear();
    modified_ = false;
    unreadable_ = false;
    subsets_.clear();
    subset_update_ = 0;
    sort_column_ = -1;
    sort_direction_ = 0;
    top_index_ = -1;
    rows_.Clear();
}

void TableController::Rename(const std::string& new_name) {
    // Only the name changes; the next save writes to the path for the new name.
    name_ = new_name;
}

// ---------------------------------------------------------------------------------------------
// Settings

void TableController::SetColumns(std::vector<ColumnLayout> columns) {
    // Identical layouts reported again by the grid do not mark the table modified.
    if (columns == columns_)
        return;
    columns_ = std::move(columns);
    SetModified();
}

void TableController::SetAppearance(const TableAppearance& appearance) {
    appearance_ = appearance;
    rows_.SetHighlightMode(appearance.highlight_mode);
    SetModified();
    emit appearanceChanged();
}

void TableController::ApplyProperties(std::vector<std::string> subsets,
                                      std::vector<ColumnLayout> columns,
                                      const TableAppearance& appearance) {
    // Without a table, the dialog's values are dropped.
    if (name_.empty())
        return;
    // Marking the table modified guarantees that the following SalvaTabella writes the new
    // properties.
    SetModified();
    appearance_ = appearance;
    rows_.SetHighlightMode(appearance.highlight_mode);
    subsets_.clear();
    // Empty names are dropped and the rest are kept in case-insensitive order; subsets_.front() is
    // what auto-insert asks for.
    for (std::string& subset : subsets)
        if (!subset.empty())
            InsertSortedNoCase(subsets_, std::move(subset));
    columns_ = std::move(columns);
    // A managed table is saved without rows, because reloading fills it from the baskets or the
    // service.
    if (!subsets_.empty())
        rows_.Clear();
    // CaricaTabella rebuilds everything from the file, so the properties must be written first;
    // its own save then finds nothing modified.
    SalvaTabella();
    CaricaTabella(name_);
}

// ---------------------------------------------------------------------------------------------
// Row edits

TableController::Edit TableController::AddInstruments(const std::vector<InstrumentEntry>& entries) {
    if (!subsets_.empty())
        return Edit::Managed;
    std::vector<InstrumentEntry> added;
    for (const InstrumentEntry& entry : entries) {
        if (!IsSafeCode(entry.code))
            continue;
        // An existing code only gets its description updated. If nothing new is added, the result
        // is Nothing and the table is not marked modified, even when descriptions changed.
        if (rows_.Contains(entry.code)) {
            rows_.SetDescription(entry.code, entry.description);
        } else if (std::none_of(added.begin(), added.end(), [&](const InstrumentEntry& e) {
                       return EqualsNoCase(e.code, entry.code);
                   })) {
            added.push_back(entry);
        }
    }
    if (added.empty())
        return Edit::Nothing;
    rows_.Append(added);
    SetModified();
    // New rows need a full active-set cycle before they receive values.
    emit activeSetResetWanted();
    return Edit::Done;
}

TableController::Edit TableController::RemoveRows(const std::vector<int>& positions) {
    if (!subsets_.empty())
        return Edit::Managed;
    if (positions.empty())
        return Edit::Nothing;
    const int before = rows_.size();
    rows_.Remove(positions);
    SetModified();
    // The count comes from the change in size, not from positions.size().
    Status(WithCount("Eliminati: %d", before - rows_.size()));
    return Edit::Done;
}

TableController::Edit TableController::MoveRows(const std::vector<int>& positions, int before) {
    if (!subsets_.empty())
        return Edit::Managed;
    if (positions.empty())
        return Edit::Nothing;
    rows_.Move(positions, before);
    // A manual move discards the sort, so a reload does not ask the server to re-sort.
    sort_column_ = -1;
    SetModified();
    return Edit::Done;
}

TableController::Edit TableController::DropRows(const std::vector<InstrumentEntry>& entries) {
    if (!subsets_.empty())
        return Edit::Managed;
    std::vector<InstrumentEntry> added;
    std::vector<std::string> codes;
    for (const InstrumentEntry& entry : entries) {
        // Codes that are already present or repeated in the drop are ignored without case, and
        // existing rows keep their descriptions.
        if (!IsSafeCode(entry.code) || rows_.Contains(entry.code) ||
            std::any_of(codes.begin(), codes.end(),
                        [&](const std::string& c) { return EqualsNoCase(c, entry.code); }))
            continue;
        added.push_back(entry);
        codes.push_back(entry.code);
    }
    if (added.empty())
        return Edit::Nothing;
    rows_.Append(added);
    SetModified();
    // Only the newly added codes are snapshotted, immediately on the port.
    if (setup_.port)
        for (const std::string& line : SnapshotLines(codes))
            setup_.port->SendLine(line);
    return Edit::Done;
}

// ---------------------------------------------------------------------------------------------
// Service requests

std::vector<std::string> TableController::VisibleCodes() const {
    if (!view_ || rows_.empty())
        return {};
    // Codes for the rows that the grid currently shows, starting at its first visible row.
    return rows_.Codes(view_->FirstVisibleRow(), view_->VisibleRowCount());
}

void TableController::RichiediSnapshot() {
    if (setup_.port)
        for (const std::string& line : SnapshotLines(VisibleCodes()))
            setup_.port->SendLine(line);
}

bool TableController::RichiediAutoInsert() {
    // Returns false when there are no subsets, no table or no port.
    if (subsets_.empty() || name_.empty() || !setup_.port)
        return false;
    // A new request for this table replaces the previous one.
    for (auto& request : requests_)
        if (dynamic_cast<AutoInsertRequest*>(request.get()))
            request->Cancel();
    // The direction is captured when the request starts, so later sorts do not change how its
    // answer is ordered.
    const bool reverse = sort_direction_ < 1;
    auto request = AutoInsertRequest::Start(
        *setup_.port, *setup_.subsets, name_, subsets_.front(), sort_column_, setup_.market_marker,
        [this](const std::string& text) { Status(text); },
        [this, reverse](const ListAnswer& answer) {
            FillFromAnswer(answer, reverse);
            ReapLater();
        });
    // A null request means Start refused the table, which is reported as an invalid table.
    if (!request) {
        Status(InvalidTableMessage(name_));
        return false;
    }
    Adopt(std::move(request));
    return true;
}

void TableController::FillFromAnswer(const ListAnswer& answer, bool reverse) {
    // Failed answers leave the rows unchanged.
    if (!answer.ok)
        return;
    const bool market = std::any_of(subsets_.begin(), subsets_.end(),
                                    [](const std::string& s) { return IsMarketCriterion(s); });
    std::vector<InstrumentEntry> entries = answer.entries;
    // The entries are reversed only for market-criterion tables and only when the captured
    // direction was below 1.
    if (market && reverse)
        std::reverse(entries.begin(), entries.end());
    // If the user has switched tables, the answer goes to that table's file instead of replacing
    // the rows shown now.
    if (!EqualsNoCase(answer.table, name_)) {
        StoreAnswerInFile(answer);
        return;
    }
    // The rows are replaced completely, and a full active-set cycle is requested for the new list.
    rows_.Clear();
    emit activeSetResetWanted();
    AppendChecked(entries);
    Status(WithCount("Numero titoli in tabella: %d", rows_.size()));
    SetModified();
}

void TableController::StoreAnswerInFile(const ListAnswer& answer) {
    // The table is no longer shown here: its file gets the new list, if it still exists and
    // still asks for it. Basket answers already went into the basket cache.
    const auto path = setup_.store->PathFor(answer.table);
    std::error_code ec;
    if (!path || !fs::exists(*path, ec))
        return;
    TableLoadResult loaded = LoadTableFile(*path);
    if (loaded.status != TableLoadStatus::Loaded)
        return;
    TableDocument& doc = loaded.doc;
    const bool market = std::any_of(doc.subsets.begin(), doc.subsets.end(),
                                    [](const std::string& s) { return IsMarketCriterion(s); });
    if (!market)
        return;
    // Only files that load and still carry a market criterion are rewritten; codes are filtered by
    // IsSafeCode as on load.
    doc.instruments.clear();
    for (const InstrumentEntry& entry : answer.entries)
        if (IsSafeCode(entry.code))
            doc.instruments.push_back(entry);
    // A missing stored direction counts as 0, so the list is reversed as it is for direction 0.
    if (doc.sort_direction.value_or(0) < 1)
        std::reverse(doc.instruments.begin(), doc.instruments.end());
    std::string error;
    if (!SaveTableFile(*path, doc, &error))
        Status(error);
}

void TableController::OrdinaSulServer(int column) {
    // Any pending sort is replaced, and the current entries are sent along with the request.
    if (name_.empty() || !setup_.port)
        return;
    for (auto& request : requests_)
        if (dynamic_cast<SortRequest*>(request.get()))
            request->Cancel();
    auto request = SortRequest::Start(*setup_.port, name_, column, rows_.Entries(),
                                      [this](const SortRequest::Answer& answer) {
                                          OnSortAnswer(answer);
                                          ReapLater();
                                      });
    if (request)
        Adopt(std::move(request));
}

void TableController::OnSortAnswer(const SortRequest::Answer& answer) {
    // An answer meant for another table is ignored.
    if (!EqualsNoCase(answer.table, name_))
        return;
    const int first = FirstVisible();
    // The same column toggles the direction, and a new column starts at 1. For example, column 3
    // with direction 1 becomes -1 when column 3 comes back, and the rows are then reversed.
    sort_direction_ = answer.column == sort_column_ ? -sort_direction_ : 1;
    sort_column_ = answer.column;
    std::vector<InstrumentEntry> sorted = answer.rows;
    if (sort_direction_ <= 0)
        std::reverse(sorted.begin(), sorted.end());
    // Reorder the live rows (keeping their values); rows added meanwhile go last, rows
    // removed meanwhile are not brought back.
    std::vector<int> order;
    std::vector<bool> used(static_cast<std::size_t>(rows_.size()), false);
    for (const InstrumentEntry& entry : sorted) {
        // Each sorted code claims the first unused row with that code, so duplicate codes map to
        // distinct rows; unmatched rows keep their old relative order at the end.
        for (int position : rows_.Find(entry.code)) {
            if (!used[static_cast<std::size_t>(position)]) {
                used[static_cast<std::size_t>(position)] = true;
                order.push_back(position);
                break;
            }
        }
    }
    for (int i = 0; i < rows_.size(); ++i)
        if (!used[static_cast<std::size_t>(i)])
            order.push_back(i);
    rows_.Reorder(order);
    // The view returns to the same index, not to the same rows.
    if (view_ && first >= 0 && first < rows_.size())
        view_->ScrollToRow(first);
    SetModified();
    // Different rows may now be visible, so they are snapshotted.
    RichiediSnapshot();
}

void TableController::Adopt(std::unique_ptr<PendingRequest> request) {
    requests_.push_back(std::move(request));
}

void TableController::CancelRequests() {
    for (auto& request : requests_)
        request->Cancel();
    ReapLater();
}

void TableController::ReapLater() {
    // Several calls before the event runs collapse into one queued erase.
    if (reap_queued_)
        return;
    reap_queued_ = true;
    // Finished requests may still be on the stack (their handler called us): free them later.
    QMetaObject::invokeMethod(
        this,
        [this] {
            reap_queued_ = false;
            // Only requests reporting Finished are freed; the others stay owned here.
            std::erase_if(requests_, [](const auto& r) { return r->Finished(); });
        },
        Qt::QueuedConnection);
}

} // namespace velq
