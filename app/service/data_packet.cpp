/*
 * Parses an XML data packet with pugixml into a DataTable. Each FIELD under METADATA/FIELDS
 * becomes a typed column, and each ROW under ROWDATA becomes one row whose cells are the ROW's
 * attributes named after those fields. The accessors then read a cell by row and column index and
 * convert its text on demand. A cell missing from its ROW stays nullopt: Text turns it into an
 * empty string, while Int, Float and Bool turn it into nullopt. Any structural problem fails the
 * whole parse and leaves `out` empty.
 */
#include "service/data_packet.h"

#include "base/numbers.h"
#include "base/ascii.h"

#include <pugixml.hpp>

namespace velq {

namespace {
// Matches the fieldtype attribute in any case. The signed and unsigned 1-, 2- and 4-byte integer
// names all become Int32, and an unknown or empty name becomes Other rather than an error.
FieldType TypeFromName(std::string_view name) {
    if (EqualsNoCase(name, "string") || EqualsNoCase(name, "string.uni"))
        return FieldType::String;
    if (EqualsNoCase(name, "i4") || EqualsNoCase(name, "i2") || EqualsNoCase(name, "i1") ||
        EqualsNoCase(name, "ui4") || EqualsNoCase(name, "ui2") || EqualsNoCase(name, "ui1"))
        return FieldType::Int32;
    if (EqualsNoCase(name, "i8"))
        return FieldType::Int64;
    if (EqualsNoCase(name, "r8") || EqualsNoCase(name, "fixed"))
        return FieldType::Float;
    if (EqualsNoCase(name, "boolean"))
        return FieldType::Boolean;
    if (EqualsNoCase(name, "date"))
        return FieldType::Date;
    if (EqualsNoCase(name, "dateTime"))
        return FieldType::DateTime;
    return FieldType::Other;
}
} // namespace

// A linear scan, so with duplicate field names the first one wins.
int DataTable::FieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (EqualsNoCase(fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// An out-of-range row, an out-of-range field and a NULL cell all give an empty string, so through
// Text they look the same as a present empty value.
std::string DataTable::Text(std::size_t row, std::size_t field) const {
    if (row >= rows.size() || field >= rows[row].size() || !rows[row][field])
        return {};
    return *rows[row][field];
}

std::optional<std::int64_t> DataTable::Int(std::size_t row, std::size_t field) const {
    const std::string t = Text(row, field);
    // Empty text, which includes NULL and out-of-range cells, gives nullopt before any parsing is
    // tried.
    return t.empty() ? std::nullopt : ParseInt(t);
}

std::optional<double> DataTable::Float(std::size_t row, std::size_t field) const {
    const std::string t = Text(row, field);
    return t.empty() ? std::nullopt : ParseDouble(t);
}

std::optional<bool> DataTable::Bool(std::size_t row, std::size_t field) const {
    const std::string t = Text(row, field);
    // Only TRUE or FALSE in any case, or the exact strings 1 and 0, are accepted; for example
    // "yes" or "" gives nullopt.
    if (EqualsNoCase(t, "TRUE") || t == "1")
        return true;
    if (EqualsNoCase(t, "FALSE") || t == "0")
        return false;
    return std::nullopt;
}

bool ReadDataPacket(std::string_view xml, DataTable& out, std::string& why) {
    // `out` is cleared first so that every false return below leaves it empty.
    out = DataTable{};
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        why = std::string("XML: ") + parsed.description() + " at offset " +
              std::to_string(parsed.offset);
        return false;
    }
    const pugi::xml_node root = doc.child("DATAPACKET");
    if (!root) {
        why = "no DATAPACKET root";
        return false;
    }
    const pugi::xml_node fields = root.child("METADATA").child("FIELDS");
    if (!fields) {
        why = "no METADATA/FIELDS";
        return false;
    }
    // The table is built locally and moved into `out` only at the end, so a half-read packet never
    // reaches the caller.
    DataTable table;
    for (const pugi::xml_node f : fields.children("FIELD")) {
        // The limit is checked before each push, so at most kMaxFields fields are kept; one more
        // FIELD fails the parse.
        if (table.fields.size() >= DataTable::kMaxFields) {
            why = "too many fields";
            return false;
        }
        DataField field;
        field.name = f.attribute("attrname").as_string();
        if (field.name.empty()) {
            why = "FIELD without attrname";
            return false;
        }
        field.type = TypeFromName(f.attribute("fieldtype").as_string());
        const auto width = ParseInt(f.attribute("WIDTH").as_string());
        // WIDTH is kept only when it is between 1 and 999999. A missing, non-numeric, zero,
        // negative or larger value becomes 0; for example "20" gives 20 and "-5" gives 0.
        field.width = (width && *width > 0 && *width < 1'000'000) ? static_cast<int>(*width) : 0;
        table.fields.push_back(std::move(field));
    }
    // A packet without ROWDATA gives a table with zero rows, not an error.
    for (const pugi::xml_node r : root.child("ROWDATA").children("ROW")) {
        if (table.rows.size() >= DataTable::kMaxRows) {
            why = "too many rows";
            return false;
        }
        // Each row has one slot per field, in field order; ROW attributes not named in FIELDS are
        // ignored.
        std::vector<std::optional<std::string>> row(table.fields.size());
        for (std::size_t i = 0; i < table.fields.size(); ++i) {
            const pugi::xml_attribute a = r.attribute(table.fields[i].name.c_str());
            if (a)
                row[i] = std::string(a.value());
        }
        table.rows.push_back(std::move(row));
    }
    out = std::move(table);
    return true;
}

} // namespace velq
