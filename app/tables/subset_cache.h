#pragma once
// Baskets received from the service (SUBSET answers), shared by every table, and the parsing
// of the SUBSET lines that fill it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class SubsetCache {
public:
    // Entries "code=description" in the order received; nullptr when the basket is unknown.
    const std::vector<std::string>* Find(std::string_view basket) const;
    void Discard(std::string_view basket);
    void Append(std::string_view basket, const std::vector<std::string>& entries);
    // Names in sorted order (without case).
    std::vector<std::string> Names() const;

private:
    struct NoCaseLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    std::map<std::string, std::vector<std::string>, NoCaseLess> baskets_;
};

enum class SubsetLineKind { None, Begin, Items, End };

struct SubsetEvent {
    SubsetLineKind kind = SubsetLineKind::None;
    std::string basket;
    int basket_size = 0; // after Items
};

// Applies one SUBSET line (without any request tag) to the cache:
// "SUBSET-BEGIN <basket>" discards it, "SUBSET:<basket>:<e1>|<e2>..." appends (and rebuilds
// "MIB30-TAH" from "MIB30"), "SUBSET-END <basket>" only reports. None for other lines.
SubsetEvent ApplySubsetLine(SubsetCache& cache, std::string_view line);

} // namespace velq
