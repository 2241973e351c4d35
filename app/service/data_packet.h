#pragma once
// The XML data packet that carries an SQL lookup's answer:
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname=".." fieldtype=".." WIDTH=".."/>
//   ...</FIELDS></METADATA><ROWDATA><ROW name="value" .../>...</ROWDATA></DATAPACKET>
// read into a small typed table. No Qt types: it is fed bytes from the network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

enum class FieldType { String, Int32, Int64, Float, Boolean, Date, DateTime, Other };

struct DataField {
    std::string name;
    FieldType type = FieldType::String;
    int width = 0;
};

class DataTable {
public:
    static constexpr std::size_t kMaxFields = 1024;
    static constexpr std::size_t kMaxRows = 1'000'000;

    std::vector<DataField> fields;
    // rows[r][f]; nullopt for a missing attribute (a NULL value).
    std::vector<std::vector<std::optional<std::string>>> rows;

    int FieldIndex(std::string_view name) const; // case-insensitive; -1 when absent
    std::size_t RowCount() const { return rows.size(); }
    std::string Text(std::size_t row, std::size_t field) const;
    std::optional<std::int64_t> Int(std::size_t row, std::size_t field) const;
    std::optional<double> Float(std::size_t row, std::size_t field) const;
    std::optional<bool> Bool(std::size_t row, std::size_t field) const;
};

// Parses a whole packet; false + a reason on anything malformed (the table is then empty).
bool ReadDataPacket(std::string_view xml, DataTable& out, std::string& why);

} // namespace velq
