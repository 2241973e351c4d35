/*
 * Turns search tree nodes and find results into SearchRecord rows and writes them either as CSV
 * with a header or as JSON lines. MarketRecords, NodeRecords and FindRecords keep the service's
 * cp1252 texts as they are. Only RecordWriter::Line converts node, code and description to UTF-8
 * while formatting, so one set of records serves both forms. Header and Line both follow the field
 * order of kFields.
 */
#include "search_output.h"

#include "base/cp1252.h"
#include "json_text.h"

namespace velq::search_tool {

namespace {

constexpr const char* kFields[] = {"kind", "node", "code", "description"};

// A group's full code is market|group|name: the row shows the group code and the name apart.
SearchRecord GroupRecord(const SearchNode& group) {
    // Starts with the full code in node and code and the caption as description, then splits the
    // code. Example: parent 11 and group "11|AZ|Azioni" leave rest "AZ|Azioni", giving code AZ and
    // description Azioni. "11|AZ" gives AZ for both, and the caption is not used.
    SearchRecord r{"group", group.info.code, group.info.code, group.caption};
    std::string_view rest = group.info.code;
    // The parent's code and its "|" are cut only when the group code is longer than the parent's;
    // without a parent the whole code is split.
    if (group.parent != nullptr && rest.size() > group.parent->info.code.size())
        rest.remove_prefix(group.parent->info.code.size() + 1);
    const std::size_t bar = rest.find('|');
    r.code = std::string(rest.substr(0, bar));
    r.description = bar == std::string_view::npos ? r.code : std::string(rest.substr(bar + 1));
    return r;
}

} // namespace

std::vector<SearchRecord> MarketRecords(const SearchTree& tree) {
    std::vector<SearchRecord> records;
    for (const auto& market : tree.Roots())
        records.push_back({"market", market->info.code, market->info.code, market->caption});
    return records;
}

std::vector<SearchRecord> NodeRecords(const SearchNode& node) {
    const SearchNodeContent content = SearchTree::Content(node);
    std::vector<SearchRecord> records;
    records.reserve(content.rows.size());
    // Each ordered row is matched to a child by full code. A row whose code matches no child is
    // skipped, so the result can be shorter than the rows.
    if (content.groups) {
        // Content gives the groups in the window's order; the node itself carries the fields.
        for (const SearchListRow& row : content.rows)
            for (const auto& child : node.children)
                if (child->info.code == row.node_code) {
                    records.push_back(GroupRecord(*child));
                    break;
                }
        return records;
    }
    for (const SearchListRow& row : content.rows)
        records.push_back({"instrument", node.info.code, row.code, row.caption});
    return records;
}

std::vector<SearchRecord> FindRecords(const std::string& criterion,
                                      const std::vector<InstrumentEntry>& entries) {
    std::vector<SearchRecord> records;
    records.reserve(entries.size());
    for (const InstrumentEntry& e : entries)
        records.push_back({"instrument", criterion, e.code, e.description});
    return records;
}

// Example: a"b becomes "a""b" inside quotes. Text without a comma, quote, CR or LF is written
// unchanged, an empty field included.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string RecordWriter::Header() const {
    if (json_)
        return {};
    std::string line;
    for (const char* field : kFields)
        line += (line.empty() ? "" : ",") + std::string(field);
    return line + "\n";
}

std::string RecordWriter::Line(const SearchRecord& r) const {
    // kind is plain ASCII set by this code, so only the three texts from the service go through
    // the cp1252 conversion.
    const std::string values[] = {r.kind, Cp1252ToUtf8(r.node), Cp1252ToUtf8(r.code),
                                  Cp1252ToUtf8(r.description)};
    std::string line;
    // Each JSON object repeats the field names, which is why Header gives nothing in this form.
    if (json_) {
        line = "{";
        for (std::size_t i = 0; i < std::size(kFields); ++i) {
            line += i == 0 ? "\"" : ",\"";
            line += kFields[i];
            line += "\":\"";
            cli::AppendJsonEscaped(line, values[i]);
            line += '"';
        }
        return line + "}\n";
    }
    for (std::size_t i = 0; i < std::size(values); ++i) {
        if (i > 0)
            line += ',';
        line += CsvField(values[i]);
    }
    return line + "\n";
}

} // namespace velq::search_tool
