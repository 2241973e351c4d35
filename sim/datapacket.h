#pragma once
// The XML data-packet form of a query result: root DATAPACKET Version="2.0", field
// definitions in METADATA/FIELDS/FIELD (attrname, fieldtype, WIDTH for strings) and rows in
// ROWDATA/ROW with one attribute per non-null field. UTF-8.
#include <optional>
#include <string>
#include <vector>

namespace velq::sim {

struct PacketField {
    std::string name;      // attribute name (already a valid XML name)
    std::string fieldtype; // string, i4, i8, r8, boolean, date, dateTime
    int width = 0;         // strings only
};

struct PacketTable {
    std::vector<PacketField> fields;
    std::vector<std::vector<std::optional<std::string>>> rows; // values already formatted
};

std::string WriteDataPacket(const PacketTable& table);

// Escapes text for an attribute value; bytes that XML 1.0 cannot carry become '?'.
std::string XmlAttributeText(std::string_view text);
// A valid XML name made from a column name ('_' for every other character, '_' in front of
// a leading digit); empty input gives "field".
std::string XmlNameFrom(std::string_view column);

} // namespace velq::sim
