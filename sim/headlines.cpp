/*
 * Formats the headline add and remove lines, putting ISIN, link and title in Base64 so that a '|'
 * inside them cannot split fields. It also builds an invented title by putting a company name into
 * one of six fixed patterns.
 */
#include "headlines.h"

#include "base/base64.h"
#include "wire_format.h"

namespace velq::sim {

std::string HeadlineAdded(std::int64_t id1, std::int64_t id2, const CivilTime& t,
                          std::string_view isin, std::string_view title) {
    // The link is built only from the two ids, so the same pair always yields the same link.
    const std::string link =
        "http://127.0.0.1/notizie?id=" + std::to_string(id1) + "-" + std::to_string(id2);
    return "HN I|" + std::to_string(id1) + "|" + std::to_string(id2) + "|" +
           StampText(t.year, t.month, t.day, t.hour, t.minute, t.second) + "|" +
           Base64Encode("{" + std::string(isin) + "}") + "|" + Base64Encode(link) + "|" +
           Base64Encode(title);
}

std::string HeadlineRemoved(std::int64_t id1, std::int64_t id2) {
    return "HN D|" + std::to_string(id1) + "|" + std::to_string(id2);
}

std::string InventedTitle(std::string_view name, std::uint64_t pick) {
    static constexpr std::string_view kTitles[] = {
        "%s: utile trimestrale in crescita",
        "%s, il consiglio approva il piano industriale",
        "%s annuncia un nuovo accordo commerciale",
        "%s: dividendo confermato",
        "%s, rinnovato il vertice",
        "%s: ricavi sopra le attese",
    };
    // pick is reduced modulo the six patterns, so pick 8 selects the third. Every pattern holds
    // exactly one %s, which the name replaces.
    const std::string_view pattern = kTitles[pick % std::size(kTitles)];
    const std::size_t at = pattern.find("%s");
    return std::string(pattern.substr(0, at)) + std::string(name) +
           std::string(pattern.substr(at + 2));
}

} // namespace velq::sim
