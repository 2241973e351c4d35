/*
 * Keeps named lookup lists built from DYNALIST lines: a begin line empties or creates a list, item
 * lines append bar-separated entries to a list already begun, and an end line sorts it; Lookup
 * then resolves a key as a bare entry or a key=value pair.
 */
#include "tables/dyna_list.h"

#include "base/ascii.h"

#include <algorithm>

namespace velq {

// Compares by ASCII upper case, then by length, so "abc" equals "ABC" and sorts before "ABCD";
// is_transparent lets string_view names search without a copy.
bool TDynaListManager::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

bool TDynaListManager::HandleLine(std::string_view line, std::string* name_out) {
    constexpr std::string_view kBegin = "DYNALIST-BEGIN ";
    constexpr std::string_view kItems = "DYNALIST:";
    constexpr std::string_view kEnd = "DYNALIST-END ";
    if (line.starts_with(kBegin)) {
        const std::string name(Trim(line.substr(kBegin.size())));
        // A repeated begin clears the old entries rather than appending to them.
        lists_[name].clear();
        if (name_out)
            *name_out = name;
        return true;
    }
    if (line.starts_with(kItems)) {
        std::string_view rest = line.substr(kItems.size());
        const auto colon = rest.find(':');
        // An item line without a second colon is still claimed but adds nothing.
        if (colon == std::string_view::npos)
            return true;
        const std::string_view name = rest.substr(0, colon);
        if (name_out)
            *name_out = std::string(name);
        const auto it = lists_.find(name);
        if (it == lists_.end())
            return true; // entries only go into a list that was begun
        rest.remove_prefix(colon + 1);
        while (!rest.empty()) {
            const auto bar = rest.find('|');
            // Empty pieces are skipped: "a||b|" gives a and b.
            if (bar != 0)
                it->second.emplace_back(rest.substr(0, bar));
            if (bar == std::string_view::npos)
                break;
            rest.remove_prefix(bar + 1);
        }
        return true;
    }
    if (line.starts_with(kEnd)) {
        const std::string name(Trim(line.substr(kEnd.size())));
        if (name_out)
            *name_out = name;
        const auto it = lists_.find(name);
        // Entries sort bytewise with case, unlike list names; a list never ended stays in arrival
        // order.
        if (it != lists_.end())
            std::sort(it->second.begin(), it->second.end());
        return true;
    }
    return false;
}

bool TDynaListManager::Has(std::string_view name) const {
    return lists_.find(name) != lists_.end();
}

const std::vector<std::string>* TDynaListManager::Entries(std::string_view name) const {
    const auto it = lists_.find(name);
    return it == lists_.end() ? nullptr : &it->second;
}

std::string TDynaListManager::Lookup(std::string_view name, std::string_view key) const {
    if (key.empty())
        return {};
    const auto it = lists_.find(name);
    if (it != lists_.end()) {
        const auto& entries = it->second;
        // A bare entry equal to the key wins over any key=value entry, whatever their order.
        for (const std::string& entry : entries)
            if (entry == key)
                return entry;
        for (const std::string& entry : entries) {
            // Key matching is exact and case-sensitive: for key "A1", "A1=Alpha" gives "Alpha"
            // while "A10=x" does not match.
            if (entry.size() > key.size() && entry.compare(0, key.size(), key) == 0 &&
                entry[key.size()] == '=')
                return entry.substr(key.size() + 1);
        }
    }
    return std::string(key) + "?";
}

} // namespace velq
