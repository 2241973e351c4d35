#pragma once
// The rows velq-search prints and their two forms: CSV with a header line, or JSON lines.
// Plain C++ over the search core's tree.
#include "search/search_tree.h"
#include "tables/table_document.h"

#include <string>
#include <string_view>
#include <vector>

namespace velq::search_tool {

// Texts as the service sent them (cp1252); the writer turns them into UTF-8.
struct SearchRecord {
    std::string kind; // "market", "group" or "instrument"
    std::string node; // the node the row belongs to, or the criterion of a find
    std::string code;
    std::string description;
};

// The markets, in the tree's order (by name).
std::vector<SearchRecord> MarketRecords(const SearchTree& tree);
// What a node holds, in the search window's order: its groups, else its instruments.
std::vector<SearchRecord> NodeRecords(const SearchNode& node);
// A criterion's list, in the service's order.
std::vector<SearchRecord> FindRecords(const std::string& criterion,
                                      const std::vector<InstrumentEntry>& entries);

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view text);

class RecordWriter {
public:
    explicit RecordWriter(bool json) : json_(json) {}
    // The CSV header line; nothing for JSON lines.
    std::string Header() const;
    // One row with its line end.
    std::string Line(const SearchRecord& record) const;

private:
    bool json_;
};

} // namespace velq::search_tool
