#pragma once
// Everything a table file holds, as plain values. Texts are cp1252 bytes, as everywhere in the
// core; the XML edge converts them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velq {

// Colours are Windows colour numbers (0x00BBGGRR), negative values being system colours.
inline constexpr int kWhiteColour = 0xFFFFFF;

struct TableFont {
    std::string name = "Tahoma";
    int size = 8;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const TableFont&) const = default;
};

// The appearance a table carries and a template gives to new tables.
struct TableAppearance {
    TableFont font;
    bool show_grid = true;
    int highlight_mode = 1; // 0 off, 1 fading, 2 steady
    int background_color = kWhiteColour;
    bool histogram_active = true;
    int histogram_max = 3;
    bool operator==(const TableAppearance&) const = default;
};

struct ColumnLayout {
    int index = -1; // catalogue index; -1 keeps its display position but shows nothing
    int width = 80;
    bool operator==(const ColumnLayout&) const = default;
};

struct InstrumentEntry {
    std::string code;
    std::string description;
    bool operator==(const InstrumentEntry&) const = default;
};

struct TableDocument {
    // Absent (or unreadable) in the file: the reader of the document keeps what it had.
    std::optional<int> sort_column;
    std::optional<int> sort_direction;
    // Baskets, and market criteria starting with "=", as stored (the table's sorted list).
    std::vector<std::string> subsets;
    std::vector<InstrumentEntry> instruments;
    bool has_columns = false; // a `columns` element was present
    std::vector<ColumnLayout> columns;
    TableAppearance appearance;
    int top_index = -1;
    double subset_update = 0; // OLE day; 0 = never
};

// A market criterion of automatic insertion, as opposed to a basket name.
inline bool IsMarketCriterion(const std::string& subset) {
    return !subset.empty() && subset.front() == '=';
}

// "code=description" split at the first "="; nullopt without "=".
std::optional<InstrumentEntry> SplitEntry(std::string_view entry);

// Inserts into a list kept sorted without ASCII case; false when already present (any case).
bool InsertSortedNoCase(std::vector<std::string>& list, std::string value);
bool ContainsNoCase(const std::vector<std::string>& list, std::string_view value);

} // namespace velq
