#pragma once
// The column catalogue: which quote fields exist, with captions, widths and alignment, as the
// service's reference database describes them. A column's position is its catalogue index,
// the tag of grid columns and the `index` of table files.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// One row of a lookup answer: field name -> text (absent fields read as empty).
using LookupRow = std::map<std::string, std::string>;

enum class ColumnAlignment : unsigned char { Left = 0, Right = 1, Centre = 2 };
enum class ColumnKind : unsigned char { Text = 0, Number = 1, Currency = 2, Fourth = 3 };

struct TDescrittoreColonna {
    std::string Descrizione;      // caption
    std::string DescrizioneLunga; // name in the properties dialog
    std::string Identificatore;   // "CO_PREZZO", ...
    ColumnAlignment Allineamento = ColumnAlignment::Left;
    int Larghezza = 80;
    ColumnKind Tipo = ColumnKind::Text;
    std::string UsoTipico; // typical-use codes, each followed by ","
};

// The catalogue and the typical uses come from the start-up lookups (service/startup_lookups.h).
struct TypicalUse {
    std::string code;
    std::string description;
};

class ColumnCatalogue {
public:
    // Rows of the fielddefs lookup, in row order.
    static ColumnCatalogue FromRows(const std::vector<LookupRow>& rows);

    int size() const { return static_cast<int>(columns_.size()); }
    bool empty() const { return columns_.empty(); }
    // nullptr outside 0..size-1.
    const TDescrittoreColonna* At(int index) const;
    // Catalogue index of an identifier (exact), -1 when absent.
    int IndexOf(std::string_view identifier) const;
    const std::vector<TDescrittoreColonna>& Columns() const { return columns_; }

    // Indices whose typical uses are "ALL," or contain `code` + "," (without case), in
    // catalogue order: the columns a new table of that use starts with.
    std::vector<int> ColumnsForUse(std::string_view code) const;

private:
    std::vector<TDescrittoreColonna> columns_;
};

// Rows of the fielduses lookup -> (code, description) in row order.
std::vector<TypicalUse> TypicalUsesFromRows(const std::vector<LookupRow>& rows);

} // namespace velq
