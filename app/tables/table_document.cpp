/*
 * Helpers for the table document: splitting an entry at its first "=", and keeping string lists
 * sorted and free of duplicates under ASCII case folding. LessNoCase gives the sort order, and
 * EqualsNoCase detects case variants.
 */
#include "tables/table_document.h"

#include "base/ascii.h"

#include <algorithm>

namespace velq {
namespace {

// Byte order with ASCII letters folded, as the sorted lists of the tables compare.
bool LessNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // When one string is a prefix of the other, the shorter one sorts first, so "ab" < "AbC".
    return a.size() < b.size();
}

} // namespace

std::optional<InstrumentEntry> SplitEntry(std::string_view entry) {
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return InstrumentEntry{std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1))};
}

bool InsertSortedNoCase(std::vector<std::string>& list, std::string value) {
    const auto pos = std::lower_bound(
        list.begin(), list.end(), value,
        [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    // The list must already be in LessNoCase order. lower_bound stops at the first element not
    // below the value, so a case variant of it can only sit at that position.
    if (pos != list.end() && EqualsNoCase(*pos, value))
        return false;
    list.insert(pos, std::move(value));
    return true;
}

bool ContainsNoCase(const std::vector<std::string>& list, std::string_view value) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& s) { return EqualsNoCase(s, value); });
}

} // namespace velq
