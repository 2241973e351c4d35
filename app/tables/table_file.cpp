/*
 * Reads and writes the VlQ2 table file with pugixml, converting text between the XML's UTF-8 and
 * the core's cp1252 in FromXml and ToXml. ParseTableXml checks the size, well-formedness and root,
 * then passes each root child to ReadChild on a copy of the caller's document. Elements that are
 * absent therefore keep the caller's values, and a failure changes nothing. WriteTableXml emits
 * the elements in one fixed order. LoadTableFile and SaveTableFile wrap these with existence, size
 * and read checks and an atomic write.
 */
#include "tables/table_file.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/cp1252.h"
#include "base/numbers.h"
#include "base/ole_date.h"

#include <cstdio>
#include <limits>
#include <pugixml.hpp>
#include <system_error>

namespace velq {
namespace {

namespace fs = std::filesystem;

std::string FromXml(const char* utf8) {
    return Utf8ToCp1252(utf8);
}
std::string ToXml(std::string_view cp1252) {
    return Cp1252ToUtf8(cp1252);
}

// The result is nullopt when the attribute is missing, when the trimmed text is rejected by
// ParseInt, or when the value is outside int's range. Callers then fall back or leave the field
// unset.
std::optional<int> AttrInt(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr)
        return std::nullopt;
    const auto value = ParseInt(Trim(attr.value()));
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

int AttrIntOr(const pugi::xml_node& node, const char* name, int fallback) {
    return AttrInt(node, name).value_or(fallback);
}

// "0"/"1", and "true"/"false" in any case.
bool AttrBoolOr(const pugi::xml_node& node, const char* name, bool fallback) {
    // The words are tried first, then an integer where any nonzero value is true. "2" gives true,
    // "0" gives false, and "yes" or an empty value gives the fallback.
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr)
        return fallback;
    const std::string_view text = Trim(attr.value());
    if (EqualsNoCase(text, "true"))
        return true;
    if (EqualsNoCase(text, "false"))
        return false;
    if (const auto value = ParseInt(text))
        return *value != 0;
    return fallback;
}

// Every field is reset, not merged: an attribute missing here takes the TableFont default, not the
// font's previous value. Style flags need a value above zero, so "-1" clears bold.
void ReadFont(const pugi::xml_node& node, TableFont& font) {
    const TableFont defaults;
    font.name = node.attribute("name") ? FromXml(node.attribute("name").value()) : defaults.name;
    font.size = AttrIntOr(node, "size", defaults.size);
    font.color = AttrIntOr(node, "color", defaults.color);
    font.bold = AttrIntOr(node, "bold", 0) > 0;
    font.italic = AttrIntOr(node, "italic", 0) > 0;
    font.underline = AttrIntOr(node, "underline", 0) > 0;
    font.strikeout = AttrIntOr(node, "strikeout", 0) > 0;
}

// Unknown element names fall through untouched. Repeated elements differ: each instruments element
// appends its rows, subsets and columns clear first so the last one wins, and sort overwrites only
// the attributes it carries.
void ReadChild(const pugi::xml_node& child, TableDocument& doc) {
    const std::string_view name = child.name();
    if (name == "instruments") {
        for (const pugi::xml_node add : child.children("add"))
            doc.instruments.push_back(
                {FromXml(add.attribute("key").value()), FromXml(add.attribute("value").value())});
    } else if (name == "sort") {
        if (const auto column = AttrInt(child, "column"))
            doc.sort_column = column;
        if (const auto direction = AttrInt(child, "direction"))
            doc.sort_direction = direction;
    } else if (name == "subsets") {
        // Values end up in folded sort order whatever their order in the file. Empty values are
        // skipped, and "ABC" after "abc" is dropped.
        doc.subsets.clear();
        for (const pugi::xml_node subset : child.children("subset")) {
            std::string value = FromXml(subset.attribute("value").value());
            if (!value.empty())
                InsertSortedNoCase(doc.subsets, std::move(value));
        }
    } else if (name == "columns") {
        // This is set even for an empty element, so an empty column list can be told apart from a
        // file without one.
        doc.has_columns = true;
        doc.columns.clear();
        for (const pugi::xml_node column : child.children("column"))
            doc.columns.push_back({AttrIntOr(column, "index", -1), AttrIntOr(column, "width", 80)});
    } else if (name == "font") {
        ReadFont(child, doc.appearance.font);
    } else if (name == "showgrid") {
        doc.appearance.show_grid = AttrBoolOr(child, "value", true);
    } else if (name == "highlight") {
        doc.appearance.highlight_mode = AttrIntOr(child, "value", 1);
    } else if (name == "backgroundColor") {
        doc.appearance.background_color = AttrIntOr(child, "value", kWhiteColour);
    } else if (name == "histogramEffect") {
        doc.appearance.histogram_active = AttrBoolOr(child, "active", true);
        doc.appearance.histogram_max = AttrIntOr(child, "maxValue", 3);
    } else if (name == "topIndex") {
        doc.top_index = AttrIntOr(child, "value", -1);
    } else if (name == "subsetupdate") {
        doc.subset_update = ParseShortDate(child.attribute("value").value());
    }
}

struct StringWriter final : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

void AddValue(pugi::xml_node parent, const char* element, const char* attr, int value) {
    parent.append_child(element).append_attribute(attr).set_value(value);
}

std::string TwoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

} // namespace

std::string InvalidTableMessage(std::string_view table_name) {
    return "La tabella \"" + std::string(table_name) + "\" non ha un formato valido.";
}

bool ParseTableXml(std::string_view text, TableDocument& doc, std::string* error) {
    // The limit is applied before pugixml sees the text.
    if (text.size() > kMaxTableFileBytes) {
        if (error)
            *error = "file too large";
        return false;
    }
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed =
        xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        if (error)
            *error =
                std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset);
        return false;
    }
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "VlQ2") {
        if (error)
            *error = "root element is not VlQ2";
        return false;
    }
    // Children are applied to a copy that is moved back only after the root check has passed, so
    // doc is untouched on every false return.
    TableDocument result = doc;
    for (const pugi::xml_node child : root.children())
        ReadChild(child, result);
    doc = std::move(result);
    return true;
}

std::string WriteTableXml(const TableDocument& doc) {
    pugi::xml_document xml;
    pugi::xml_node decl = xml.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = xml.append_child("VlQ2");

    pugi::xml_node sort = root.append_child("sort");
    // An unset sort is written as column -1 and direction 0, which read back as set values, not
    // absent ones.
    sort.append_attribute("column").set_value(doc.sort_column.value_or(-1));
    sort.append_attribute("direction").set_value(doc.sort_direction.value_or(0));

    pugi::xml_node subsets = root.append_child("subsets");
    bool has_criterion = false;
    for (const std::string& subset : doc.subsets) {
        subsets.append_child("subset").append_attribute("value").set_value(ToXml(subset).c_str());
        has_criterion = has_criterion || IsMarketCriterion(subset);
    }

    // A table made only of baskets takes its rows from the baskets, so none are stored.
    if (doc.subsets.empty() || has_criterion) {
        pugi::xml_node instruments = root.append_child("instruments");
        for (const InstrumentEntry& entry : doc.instruments) {
            pugi::xml_node add = instruments.append_child("add");
            add.append_attribute("key").set_value(ToXml(entry.code).c_str());
            add.append_attribute("value").set_value(ToXml(entry.description).c_str());
        }
    }

    pugi::xml_node columns = root.append_child("columns");
    for (const ColumnLayout& column : doc.columns) {
        pugi::xml_node node = columns.append_child("column");
        node.append_attribute("index").set_value(column.index);
        node.append_attribute("width").set_value(column.width);
    }

    const TableAppearance& look = doc.appearance;
    pugi::xml_node font = root.append_child("font");
    font.append_attribute("name").set_value(ToXml(look.font.name).c_str());
    font.append_attribute("size").set_value(look.font.size);
    font.append_attribute("color").set_value(look.font.color);
    font.append_attribute("bold").set_value(look.font.bold ? 1 : 0);
    font.append_attribute("italic").set_value(look.font.italic ? 1 : 0);
    font.append_attribute("underline").set_value(look.font.underline ? 1 : 0);
    font.append_attribute("strikeout").set_value(look.font.strikeout ? 1 : 0);
    AddValue(root, "showgrid", "value", look.show_grid ? 1 : 0);
    AddValue(root, "highlight", "value", look.highlight_mode);
    AddValue(root, "backgroundColor", "value", look.background_color);
    pugi::xml_node histogram = root.append_child("histogramEffect");
    histogram.append_attribute("active").set_value(look.histogram_active ? 1 : 0);
    histogram.append_attribute("maxValue").set_value(look.histogram_max);
    // A negative index is omitted, and with a fresh document its absence reads back as -1.
    if (doc.top_index >= 0)
        AddValue(root, "topIndex", "value", doc.top_index);
    // 0 means never and is omitted. A day that FormatShortDate cannot decode is written as an
    // empty string, which parses back to 0.
    if (doc.subset_update != 0)
        root.append_child("subsetupdate")
            .append_attribute("value")
            .set_value(FormatShortDate(doc.subset_update).c_str());

    StringWriter writer;
    xml.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(writer.out);
}

TableLoadResult LoadTableFile(const fs::path& path) {
    TableLoadResult result;
    // The stem names the table in every message: "abc.tbx" reports as "abc".
    const std::string name = path.stem().string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        result.status = TableLoadStatus::Missing;
        return result;
    }
    // If the size query fails, ec is set and the limit check is skipped; ReadWholeFile then
    // decides.
    const auto size = fs::file_size(path, ec);
    if (!ec && size > kMaxTableFileBytes) {
        result.status = TableLoadStatus::Unreadable;
        result.error = InvalidTableMessage(name) + " (file too large)";
        return result;
    }
    std::string text;
    std::string why;
    if (!ReadWholeFile(path, text, &why)) {
        result.status = TableLoadStatus::Unreadable;
        result.error = "Impossibile leggere la tabella \"" + name + "\": " + why;
        return result;
    }
    if (!ParseTableXml(text, result.doc, &why)) {
        result.status = TableLoadStatus::Invalid;
        result.doc = TableDocument{};
        result.error = InvalidTableMessage(name) + " (" + why + ")";
        return result;
    }
    result.status = TableLoadStatus::Loaded;
    return result;
}

bool SaveTableFile(const fs::path& path, const TableDocument& doc, std::string* error) {
    std::error_code ec;
    // ec stays clear for a bare file name, which goes straight to the atomic write.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    if (ec) {
        if (error)
            *error = "Error saving xml file (" + ec.message() + ")";
        return false;
    }
    std::string why;
    if (!WriteFileAtomically(path, WriteTableXml(doc), &why)) {
        if (error)
            *error = "Error saving xml file (" + why + ")";
        return false;
    }
    return true;
}

std::string FormatShortDate(double ole_day) {
    // An OLE day that DecodeOleDate rejects gives an empty string. Otherwise the year is
    // zero-padded to four digits, so year 987 becomes "0987".
    const auto parts = DecodeOleDate(ole_day);
    if (!parts)
        return {};
    // Always four year digits: a two-digit year would be read back in another century.
    std::string year = std::to_string(parts->year);
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return TwoDigits(parts->day) + "/" + TwoDigits(parts->month) + "/" + year;
}

// The first separator picks the layout: a "-" at offset 4 means year-month-day, otherwise any "/"
// means day/month/year, and anything else gives 0.
double ParseShortDate(std::string_view text) {
    text = Trim(text);
    // Each field must be one to four ASCII digits. Anything else yields -1, which the final
    // lower-bound check turns into 0.
    auto number = [](std::string_view s) -> int {
        if (s.empty() || s.size() > 4)
            return -1;
        for (char c : s)
            if (c < '0' || c > '9')
                return -1;
        return static_cast<int>(*ParseInt(s));
    };
    DateTimeParts parts;
    const auto dash1 = text.find('-');
    const auto slash1 = text.find('/');
    if (dash1 == 4) {
        // The year is always the four characters before the first dash, while the month and day
        // fields may have one digit as well as two.
        const auto dash2 = text.find('-', 5);
        if (dash2 == std::string_view::npos)
            return 0;
        parts.year = number(text.substr(0, 4));
        parts.month = number(text.substr(5, dash2 - 5));
        parts.day = number(text.substr(dash2 + 1));
    } else if (slash1 != std::string_view::npos) {
        const auto slash2 = text.find('/', slash1 + 1);
        if (slash2 == std::string_view::npos)
            return 0;
        parts.day = number(text.substr(0, slash1));
        parts.month = number(text.substr(slash1 + 1, slash2 - slash1 - 1));
        const std::string_view year = text.substr(slash2 + 1);
        parts.year = number(year);
        // Two-digit years are windowed: 00 to 49 become 2000 to 2049, and 50 to 99 become 1950 to
        // 1999. Any other length except four gives 0.
        if (year.size() == 2 && parts.year >= 0)
            parts.year += parts.year < 50 ? 2000 : 1900;
        else if (year.size() != 4)
            return 0;
    } else {
        return 0;
    }
    // Only lower bounds are checked here. An oversized month or day is left to EncodeOleDate, and
    // when it gives no value the result is 0.
    if (parts.year < 1 || parts.month < 1 || parts.day < 1)
        return 0;
    return EncodeOleDate(parts).value_or(0);
}

} // namespace velq
