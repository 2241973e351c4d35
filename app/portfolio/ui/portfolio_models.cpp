/*
 * Serves the portfolio window's two tables straight from a PortfolioAccountView. Neither model
 * copies data: each cell is formatted, with FormatAmount and the PortfolioStyle given at
 * construction, when a view asks for it. After the view is rebuilt the window calls Reload, which
 * resets the model so that views read the new rows. Between rebuilds CompositionModel only signals
 * the rows that quotes changed. The movements table adds two rows after the movements: an empty
 * one and a totals row.
 */
#include "portfolio/ui/portfolio_models.h"

#include "base/ascii.h"
#include "base/ole_date.h"
#include "qtext/cp1252_qstring.h"

#include <QDate>
#include <QLocale>
#include <cstdio>

namespace velq {

namespace {

// Header texts are in the one-byte code page that FromCp converts, so accented letters are written
// as byte escapes.
const char* const kMovementHeaders[] = {"Data",           "Operazione",       "Descrizione",
                                        "Prezzo A/V",     "Quantit\xE0",      "Commissione %",
                                        "Importo",        "Profitti/Perdite", "Giacenza",
                                        "P.M.C."};
const char* const kCompositionHeaders[] = {
    "Descrizione",   "Ultimo prezzo", "Ora Ultimo",          "Var.%",        "Qta. Titoli",
    "Pr.Med.Car.",   "Contr.Storico", "Contr.Attuale",       "Plus/Minus Assoluta",
    "Plus/Minus %",  "Commissioni",   "Rendimento Netto",    "Codice"};
// These counts must match the header arrays above, since headerData indexes them by section after
// this bound check.
constexpr int kMovementColumns = 10;
constexpr int kCompositionColumns = 13;

QString Cell(const std::string& cp) {
    return FromCp(cp);
}

QString ShortDate(double data) {
    // The unknown-date marker and any value DecodeOleDate cannot turn into a date both show as
    // "?".
    const auto parts = data == kUnknownDate ? std::nullopt : DecodeOleDate(data);
    if (!parts)
        return QStringLiteral("?");
    // Uses the current locale's short date format.
    return QLocale().toString(QDate(parts->year, parts->month, parts->day), QLocale::ShortFormat);
}

QString TimeText(double day_fraction) {
    // Zero or a negative value means no time is known, and the cell stays empty.
    if (day_fraction <= 0)
        return {};
    // Rounds to whole seconds and keeps only the time of day: 0.5 gives 43200 seconds, "12:00:00",
    // and 1.25 gives 108000 % 86400 = 21600, "06:00:00".
    const int s = static_cast<int>(day_fraction * 86400 + 0.5) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return QString::fromLatin1(buf);
}

} // namespace

MovementsModel::MovementsModel(const PortfolioAccountView& view, PortfolioStyle style,
                               QObject* parent)
    : QAbstractTableModel(parent), view_(view), style_(style) {}

void MovementsModel::Reload() {
    // Nothing happens between begin and end because the rows live in the view, which must already
    // be rebuilt when this is called.
    beginResetModel();
    endResetModel();
}

const TPortafMov* MovementsModel::MovementAt(int row) const {
    const auto& rows = view_.Walk().rows;
    // Out-of-range rows, which include the empty row and the totals row, give null.
    return row >= 0 && static_cast<std::size_t>(row) < rows.size()
               ? rows[static_cast<std::size_t>(row)].mov
               : nullptr;
}

int MovementsModel::rowCount(const QModelIndex& parent) const {
    // Two rows more than the movements: an empty separator row, then the "Totali" row.
    return parent.isValid() ? 0 : static_cast<int>(view_.Walk().rows.size()) + 2;
}

int MovementsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kMovementColumns;
}

QVariant MovementsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kMovementColumns)
        return FromCp(kMovementHeaders[section]);
    return {};
}

QVariant MovementsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int col = index.column();
    if (role == Qt::TextAlignmentRole)
        return col <= 2 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                        : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const auto& rows = view_.Walk().rows;
    const auto r = static_cast<std::size_t>(index.row());
    // The separator row after the last movement shows nothing in any column.
    if (r == rows.size())
        return {};
    if (r == rows.size() + 1) {
        if (col == 0)
            return QStringLiteral("Totali");
        // Only the "Profitti/Perdite" column has a total: the walk's accumulated profit.
        if (col == 7)
            return Cell(FormatAmount(view_.Walk().profitti, 2, style_));
        return {};
    }
    const MovementRow& row = rows[r];
    const TPortafMov& m = *row.mov;
    switch (col) {
    case 0:
        return ShortDate(m.Data);
    case 1:
        return Cell(TipoName(m.Tipo));
    case 2:
        return Cell(std::string(Trim(m.Descrizione)));
    case 3:
        return Cell(FormatAmount(m.Prezzo, 4, style_, true));
    case 4:
        return Cell(FormatAmount(m.Quantita, 4, style_, true));
    case 5:
        return Cell(FormatAmount(m.Commissione, 4, style_, true));
    case 6:
        return Cell(FormatAmount(row.importo, 2, style_));
    case 7:
        // Profit, holding and average cost show only on movements for which the walk set them; the
        // others leave the cell empty.
        return row.has_profit ? Cell(FormatAmount(row.profitto, 2, style_)) : QVariant();
    case 8:
        return row.has_giacenza ? Cell(FormatAmount(row.giacenza, 0, style_)) : QVariant();
    case 9:
        return row.has_pmc ? Cell(FormatAmount(row.pmc, 4, style_, true)) : QVariant();
    default:
        return {};
    }
}

CompositionModel::CompositionModel(const PortfolioAccountView& view, PortfolioStyle style,
                                   QObject* parent)
    : QAbstractTableModel(parent), view_(view), style_(style) {}

void CompositionModel::Reload() {
    beginResetModel();
    endResetModel();
}

void CompositionModel::RowsChanged(const std::vector<int>& rows) {
    // Indices outside the current rows are skipped, so a stale list cannot address missing rows;
    // each remaining row is repainted across all its columns for the display role only.
    for (int r : rows)
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, kCompositionColumns - 1), {Qt::DisplayRole});
}

int CompositionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(view_.Rows().size());
}

int CompositionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kCompositionColumns;
}

QVariant CompositionModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kCompositionColumns)
        return FromCp(kCompositionHeaders[section]);
    return {};
}

QVariant CompositionModel::data(const QModelIndex& index, int role) const {
    // The row bound is checked here as well, since the view's rows may change without a reset
    // reaching a view that still holds old indices.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int col = index.column();
    if (role == Qt::TextAlignmentRole)
        return col == 0 || col == 12 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                     : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const CompositionRow& r = view_.Rows()[static_cast<std::size_t>(index.row())];
    switch (col) {
    case 0:
        return Cell(r.descrizione);
    case 1:
        return Cell(FormatAmount(r.ultimo, 4, style_, true));
    case 2:
        // The time of the last quote, shown empty until a time is known.
        return TimeText(r.ora);
    case 3:
        return Cell(FormatChange(r.var, style_));
    case 4:
        return Cell(FormatAmount(r.qta, 4, style_, true));
    case 5:
        return Cell(FormatAmount(r.pmc, 4, style_, true));
    case 6:
        return Cell(FormatAmount(r.storico, 2, style_));
    case 7:
        return Cell(FormatAmount(r.attuale, 2, style_));
    case 8:
        return Cell(FormatAmount(r.plus_minus, 2, style_));
    case 9:
        return Cell(FormatAmount(r.plus_minus_pct, 2, style_));
    case 10:
        return Cell(FormatAmount(r.commissioni, 2, style_));
    case 11:
        return Cell(FormatAmount(r.rendimento, 2, style_));
    case 12:
        return Cell(r.codice);
    default:
        return {};
    }
}

} // namespace velq
