#pragma once
// The chart's data list: the choice of subjects (price securities by title, every line of
// the other studies that are not drawings) and the rows of the chosen subject, produced on
// demand so that a history of any length costs nothing until a row is shown or exported.
// Texts are cp1252 bytes with the user's separators. No Qt.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velq {

class TMyDataCollection;
class TStudioManager;
struct TStudio;

enum class ColumnAlign { Left, Right, Center };

struct ListColumn {
    std::string caption;
    int width = 60; // pixels
    ColumnAlign align = ColumnAlign::Right;
};

// A table the data exports write: the data list, or any grid that offers its columns in
// display order and its cell texts.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    virtual const std::vector<ListColumn>& Columns() const = 0;
    virtual std::size_t RowCount() const = 0;
    virtual std::string Cell(std::size_t row, std::size_t column) const = 0;
};

// The separators of the user's number display (Italian by default).
struct DisplaySeparators {
    char decimal = ',';
    char thousands = '.';
};

struct DataListEntry {
    std::string text;  // as the choice box shows it
    std::string study; // study name
    int line = -1;     // line of a non-security study; -1 for a security
};

class DataList : public ExportRows {
public:
    DataList(TStudioManager& manager, const TMyDataCollection& histories,
             DisplaySeparators separators = {});

    // Rebuilds the choices in study order. The subject stays when it is still listed,
    // otherwise the first entry becomes the subject. True when the subject or its columns
    // changed (another period).
    bool Refill();
    const std::vector<DataListEntry>& Entries() const { return entries_; }
    // Index of the subject in Entries(), -1 when there is none.
    int Chosen() const { return chosen_; }
    bool Choose(std::size_t index);
    // The study's entry (its first listed line for a non-security); false when not listed.
    bool ChooseStudy(const TStudio& study);
    const TStudio* Subject() const;

    void SetSeparators(DisplaySeparators separators);
    const DisplaySeparators& Separators() const { return separators_; }

    // Columns of the subject as of the last Refill or Choose.
    const std::vector<ListColumn>& Columns() const override { return columns_; }
    std::size_t RowCount() const override;
    std::string Cell(std::size_t row, std::size_t column) const override;
    std::vector<std::string> Row(std::size_t row) const;

    // Texts of the values (exposed for the exports and tests): a security value with
    // grouping and up to four decimals, trailing zeros dropped; any other with four.
    std::string SecurityValue(double value) const;
    std::string SeriesValue(double value) const;

private:
    enum class Kind { None, PriceTick, PriceIntraday, PriceDaily, Volume, Candle, Line };
    struct Resolved {
        const TStudio* study = nullptr;
        Kind kind = Kind::None;
    };
    Resolved Resolve() const;
    std::size_t CountOf(const Resolved& r) const;
    std::string CellOf(const Resolved& r, std::size_t row, std::size_t column) const;
    void BuildColumns();
    std::string TimeText(double time) const;
    double PointTime(double x) const;

    TStudioManager& manager_;
    const TMyDataCollection& histories_;
    DisplaySeparators separators_;
    std::vector<DataListEntry> entries_;
    int chosen_ = -1;
    std::vector<ListColumn> columns_;
};

// The row to select after the list was refreshed with new data: the new last row when the
// user was watching the end (the selected row is the one before the new last row, or was the
// last row before the refresh); nullopt to leave the selection alone.
std::optional<std::size_t> FollowLastRow(std::optional<std::size_t> selected, std::size_t old_count,
                                         std::size_t new_count);

} // namespace velq
