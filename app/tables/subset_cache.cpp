/*
 * Caches instrument lists per basket name, compared without case, and applies SUBSET lines: a
 * begin line discards the basket, an item line appends its bar-separated entries and reports the
 * new size, and an end line is only reported.
 */
#include "tables/subset_cache.h"

#include "base/ascii.h"

#include <algorithm>

namespace velq {

// ASCII upper-case comparison, shorter first on a tie, so "mib30" and "MIB30" name one basket.
bool SubsetCache::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

const std::vector<std::string>* SubsetCache::Find(std::string_view basket) const {
    const auto it = baskets_.find(basket);
    return it == baskets_.end() ? nullptr : &it->second;
}

void SubsetCache::Discard(std::string_view basket) {
    const auto it = baskets_.find(basket);
    if (it != baskets_.end())
        baskets_.erase(it);
}

void SubsetCache::Append(std::string_view basket, const std::vector<std::string>& entries) {
    auto it = baskets_.find(basket);
    if (it == baskets_.end())
        it = baskets_.emplace(std::string(basket), std::vector<std::string>()).first;
    it->second.insert(it->second.end(), entries.begin(), entries.end());
}

std::vector<std::string> SubsetCache::Names() const {
    std::vector<std::string> names;
    // Names come out in case-insensitive order, spelled as when each basket was first created.
    for (const auto& [name, entries] : baskets_)
        names.push_back(name);
    return names;
}

SubsetEvent ApplySubsetLine(SubsetCache& cache, std::string_view line) {
    SubsetEvent event;
    constexpr std::string_view kBegin = "SUBSET-BEGIN";
    constexpr std::string_view kItems = "SUBSET:";
    constexpr std::string_view kEnd = "SUBSET-END";
    if (line.starts_with(kBegin)) {
        event.kind = SubsetLineKind::Begin;
        event.basket = std::string(Trim(line.substr(kBegin.size())));
        // Discarding at begin makes a resent basket replace the old one instead of growing.
        cache.Discard(event.basket);
    } else if (line.starts_with(kItems)) {
        const std::string_view rest = line.substr(kItems.size());
        const auto colon = rest.find(':');
        if (colon == std::string_view::npos)
            return event;
        event.kind = SubsetLineKind::Items;
        event.basket = std::string(rest.substr(0, colon));
        std::vector<std::string> entries;
        std::string_view items = rest.substr(colon + 1);
        while (!items.empty()) {
            const auto bar = items.find('|');
            const std::string_view item = items.substr(0, bar);
            // Empty pieces are dropped: "A||B|" gives A and B.
            if (!item.empty())
                entries.emplace_back(item);
            if (bar == std::string_view::npos)
                break;
            items.remove_prefix(bar + 1);
        }
        cache.Append(event.basket, entries);
        if (EqualsNoCase(event.basket, "MIB30")) {
            // The same instruments on the after-hours market: prefix "26_" for the exchange id.
            std::vector<std::string> derived;
            // Rebuilt from the whole cached MIB30 list after every item line, replacing the first
            // two characters: "1_A" becomes "26_A", and an entry of two characters or fewer
            // becomes "26_".
            for (const std::string& entry : *cache.Find(event.basket))
                derived.push_back("26_" + (entry.size() > 2 ? entry.substr(2) : std::string()));
            cache.Discard("MIB30-TAH");
            cache.Append("MIB30-TAH", derived);
        }
        // Find cannot fail here, since Append has just created or extended the basket.
        event.basket_size = static_cast<int>(cache.Find(event.basket)->size());
    } else if (line.starts_with(kEnd)) {
        event.kind = SubsetLineKind::End;
        event.basket = std::string(Trim(line.substr(kEnd.size())));
    }
    return event;
}

} // namespace velq
