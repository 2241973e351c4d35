#pragma once
// The live grid's model: the rows of a table controller, one column per visible catalogue
// column. Cell changes are gathered and announced once per frame, each as the smallest range
// of its row, so the view repaints only what changed.
#include "tables/column_catalogue.h"
#include "tables/table_controller.h"
#include "tables/tick_rules.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QRawFont>
#include <QStaticText>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QFontMetrics;

namespace velq {

// The mark a trend cell holds: '+', '-', '=' or ' '.
inline char TrendMark(const CellValue& cell) {
    return cell.format == DisplayFormat::Text && cell.text().size() == 1 ? cell.text()[0] : ' ';
}

class TableGridModel final : public QAbstractTableModel, private RowsObserver {
    Q_OBJECT
public:
    enum Role {
        TrendRole = Qt::UserRole + 1, // QChar of the trend column: '+', '-', '=' or ' '
        HistogramValueRole,           // double: the change a histogram cell draws, percent
        HistogramUpRole,              // bool: the row's percentage change is >= 0
        CatalogueIndexRole,           // int, on the header: the column's catalogue index
    };
    // Mime type of rows dragged between grids: "code\tdescription" lines.
    static constexpr const char* kRowsMime = "application/x-velquote-rows";
    // Instruments found elsewhere (the search window): "code\tdescription" lines, added as a
    // list handed over by name would be (known codes take the new description).
    static constexpr const char* kInstrumentsMime = "application/x-velquote-instruments";
    static constexpr int kFrameMs = 16;

    TableGridModel(TableController& controller, const ColumnCatalogue& catalogue,
                   QObject* parent = nullptr);
    ~TableGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    TableController& Controller() { return controller_; }
    const ColumnCatalogue& Catalogue() const { return catalogue_; }
    // Catalogue index of a model column, -1 outside.
    int CatalogueIndex(int column) const;
    // Model column of a catalogue index, -1 when not shown.
    int ModelColumn(int catalogue_index) const;
    const ColourRamps& Ramps() const { return ramps_; }
    bool HistogramActive() const { return controller_.Appearance().histogram_active; }
    int HistogramMax() const { return controller_.Appearance().histogram_max; }

    const TableRows& Rows() const { return controller_.Rows(); }
    // Alignment of a model column's texts (from the catalogue).
    Qt::Alignment ColumnAlignment(int column) const;

    // What the delegate draws for a cell's text: glyphs (plain ASCII texts, without text
    // shaping) or a prepared static text, for `font` (the painter's) and at most `width`
    // pixels wide (elided). The text is written from the cell's value here, and kept while
    // the value shows the same text, the width and the separators stay and the cache is not
    // cleared, so that a frame costs only its changed cells.
    struct PaintedText {
        const QGlyphRun* glyphs = nullptr; // drawn at the baseline
        const QStaticText* text = nullptr; // drawn at the top
        qreal width = 0;                   // 0: nothing to draw
    };
    PaintedText PaintText(int row, int column, int width, const QFont& font,
                          const QFontMetrics& metrics) const;
    // Forgets every prepared text (the font changed).
    void ClearPaintCache();

    // The rows a view shows (first, last): changed cells outside them are not announced, as
    // the view paints them afresh when they scroll in. Unset: every row is announced.
    void SetShownRows(std::function<std::pair<int, int>()> shown) {
        shown_rows_ = std::move(shown);
    }

    // Announces the changed cells now (normally done by the frame timer).
    void FlushChanges();
    // Cells announced since creation, for measurements.
    quint64 AnnouncedCells() const { return announced_cells_; }
    // True while FlushChanges announces a frame's cells (one dataChanged per cell, then
    // changesFlushed), so that a view can repaint them as one region.
    bool Flushing() const { return flushing_; }

signals:
    // A drop or move was refused because the service keeps the table's list.
    void managedTableRefused();
    // Rows of this model were dropped (positions, target row) or rows of another grid.
    void rowsDropped();
    // The end of a frame's dataChanged signals.
    void changesFlushed();

private:
    void RowsAboutToReset() override;
    void RowsReset() override;
    void RowsAboutToAppend(int first, int last) override;
    void RowsAppended() override;
    void CellsDirty() override;
    void RebuildColumns();
    void RebuildRamps();
    void ResizePaintCache();

    TableController& controller_;
    const ColumnCatalogue& catalogue_;
    std::vector<int> columns_;   // model column -> catalogue index
    std::vector<int> column_of_; // catalogue index -> model column (-1 hidden)
    ColourRamps ramps_;
    QTimer frame_;
    quint64 announced_cells_ = 0;
    bool flushing_ = false;
    std::function<std::pair<int, int>()> shown_rows_;
    std::vector<std::pair<int, int>> pending_; // scratch: (row, model column)

    struct PaintEntry {
        std::unique_ptr<QGlyphRun> glyphs; // made when first painted; reads the arrays below
        std::vector<quint32> glyph_ids;
        std::vector<QPointF> glyph_positions;
        std::uint32_t glyph_font = 0; // raw_font_serial_ of the run's font
        std::unique_ptr<QStaticText> text;
        CellValue value; // what the text was written from
        qreal text_width = 0;
        int width = -1;               // the cell width it was elided for; -1: to be written
        std::uint32_t generation = 0; // the rows' format_generation() it was written with
        bool use_glyphs = false;
    };
    bool GlyphsReady(const QFont& font) const;
    // Glyphs and advances of the printable ASCII characters in the painted font.
    mutable QFont glyph_font_;
    mutable bool glyph_font_set_ = false;
    mutable bool glyphs_ok_ = false;
    mutable QRawFont raw_font_;
    mutable std::uint32_t raw_font_serial_ = 0; // moves with every raw_font_
    mutable std::array<quint32, 95> glyph_{};
    mutable std::array<qreal, 95> advance_{};
    mutable std::vector<PaintEntry> paint_cache_; // row * columnCount() + column
};

} // namespace velq
