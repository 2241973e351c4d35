/*
 * Builds the column catalogue from lookup rows, one column per row in row order, keeping the
 * defaults for any field that is missing or not recognised, and answers index, identifier and
 * typical-use queries by linear scans.
 */
#include "tables/column_catalogue.h"

#include "base/ascii.h"
#include "base/numbers.h"

namespace velq {
namespace {

// A missing field reads as an empty string, so each parse below sees text rather than failing.
std::string Field(const LookupRow& row, const char* name) {
    const auto it = row.find(name);
    return it == row.end() ? std::string() : it->second;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

} // namespace

ColumnCatalogue ColumnCatalogue::FromRows(const std::vector<LookupRow>& rows) {
    ColumnCatalogue catalogue;
    catalogue.columns_.reserve(rows.size());
    for (const LookupRow& row : rows) {
        TDescrittoreColonna column;
        column.Descrizione = Field(row, "ita_desc");
        column.DescrizioneLunga = Field(row, "ita_desc_long");
        column.Identificatore = std::string(Trim(Field(row, "fld_ident")));
        const std::string align = std::string(Trim(Field(row, "align")));
        // Alignment codes are compared after trimming but with case; any other value, empty
        // included, keeps Left.
        if (align == "R")
            column.Allineamento = ColumnAlignment::Right;
        else if (align == "C")
            column.Allineamento = ColumnAlignment::Centre;
        const auto width = ParseInt(Trim(Field(row, "width")));
        // A width that is not numeric or lies outside 0..10000 keeps the default 80.
        if (width && *width >= 0 && *width <= 10000)
            column.Larghezza = static_cast<int>(*width);
        // Kind codes, unlike alignment, are matched without case, so "nu" gives Number.
        const std::string kind = Upper(Trim(Field(row, "kind")));
        if (kind == "NU")
            column.Tipo = ColumnKind::Number;
        else if (kind == "CU")
            column.Tipo = ColumnKind::Currency;
        else if (kind == "CO")
            column.Tipo = ColumnKind::Fourth;
        // The trailing comma makes each use end in ",", so ColumnsForUse's needle "BO," matches
        // "BOT,BO," but not "BOT,".
        column.UsoTipico = Field(row, "typical_use") + ",";
        catalogue.columns_.push_back(std::move(column));
    }
    return catalogue;
}

const TDescrittoreColonna* ColumnCatalogue::At(int index) const {
    if (index < 0 || index >= size())
        return nullptr;
    return &columns_[static_cast<std::size_t>(index)];
}

int ColumnCatalogue::IndexOf(std::string_view identifier) const {
    for (int i = 0; i < size(); ++i) {
        if (columns_[static_cast<std::size_t>(i)].Identificatore == identifier)
            return i;
    }
    return -1;
}

std::vector<int> ColumnCatalogue::ColumnsForUse(std::string_view code) const {
    const std::string needle = Upper(code) + ",";
    std::vector<int> out;
    for (int i = 0; i < size(); ++i) {
        const std::string uses = Upper(columns_[static_cast<std::size_t>(i)].UsoTipico);
        // "ALL," counts only as the whole list.
        if (uses == "ALL," || uses.find(needle) != std::string::npos)
            out.push_back(i);
    }
    return out;
}

std::vector<TypicalUse> TypicalUsesFromRows(const std::vector<LookupRow>& rows) {
    std::vector<TypicalUse> out;
    for (const LookupRow& row : rows)
        out.push_back({Field(row, "typical_use"), Field(row, "description_ita")});
    return out;
}

} // namespace velq
