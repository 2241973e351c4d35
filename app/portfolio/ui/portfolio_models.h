#pragma once
// The two lists of the portfolio window over the account's view: values are kept as numbers
// and written with the user's separators only when a cell is shown.
#include "portfolio/portfolio_format.h"
#include "portfolio/portfolio_view.h"

#include <QAbstractTableModel>

namespace velq {

// "Movimenti": one row per movement, then an empty row and "Totali".
class MovementsModel final : public QAbstractTableModel {
public:
    MovementsModel(const PortfolioAccountView& view, PortfolioStyle style, QObject* parent);
    void Reload();
    // The movement shown in `row`; null for the two closing rows.
    const TPortafMov* MovementAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    const PortfolioAccountView& view_;
    PortfolioStyle style_;
};

// "Composizione portafogli": one row per instrument held.
class CompositionModel final : public QAbstractTableModel {
public:
    CompositionModel(const PortfolioAccountView& view, PortfolioStyle style, QObject* parent);
    void Reload();
    // The quote-driven cells of these rows changed.
    void RowsChanged(const std::vector<int>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    const PortfolioAccountView& view_;
    PortfolioStyle style_;
};

} // namespace velq
