#pragma once
// Instrument code -> the rows that show it, compared without regard to case. A code may sit in
// several rows (the same instrument twice in a table, or in several tables): all are updated.
#include "quotes/code_key.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velq {

template <class Row> class QuoteRowIndex {
public:
    void Add(std::string_view code, Row row) {
        auto it = rows_.find(code);
        if (it == rows_.end())
            it = rows_.emplace(std::string(code), std::vector<Row>()).first;
        it->second.push_back(std::move(row));
    }

    // Removes one entry of `row` under `code`; false when there was none.
    bool Remove(std::string_view code, const Row& row) {
        const auto it = rows_.find(code);
        if (it == rows_.end())
            return false;
        auto& list = it->second;
        const auto pos = std::find(list.begin(), list.end(), row);
        if (pos == list.end())
            return false;
        list.erase(pos);
        if (list.empty())
            rows_.erase(it);
        return true;
    }

    // Empty when no row shows the code. Invalidated by Add and Remove.
    std::span<const Row> Find(std::string_view code) const {
        const auto it = rows_.find(code);
        if (it == rows_.end())
            return {};
        return it->second;
    }

    void Clear() { rows_.clear(); }
    std::size_t code_count() const { return rows_.size(); }

private:
    std::unordered_map<std::string, std::vector<Row>, CodeKeyHash, CodeKeyEqual> rows_;
};

} // namespace velq
