/*
 * Decides whether an instrument satisfies a ';'-separated criterion of KEY=VALUE terms, and counts
 * the universe's instruments that do. Keys and values are trimmed and upper-cased before they are
 * compared.
 */
#include "find_criterion.h"

#include "client_line.h"

#include <cctype>
#include <string>

namespace velq::sim {

namespace {
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

// Returns false at the first failing term, so all terms must hold. Terms without '=' are skipped,
// so a non-empty criterion made only of such terms matches every instrument.
bool MatchesCriterion(const Universe& universe, const Instrument& in, std::string_view criterion) {
    if (criterion.empty())
        return false;
    for (std::string_view term : SplitFields(criterion, ';')) {
        term = TrimBlanks(term);
        const std::size_t eq = term.find('=');
        if (term.empty() || eq == std::string_view::npos)
            continue;
        const std::string key = Upper(TrimBlanks(term.substr(0, eq)));
        const std::string value = Upper(TrimBlanks(term.substr(eq + 1)));
        // An unrecognised key leaves match false and rejects the instrument. TXT alone is a
        // substring test on the upper-cased code or name: TXT=ene finds a name containing
        // "Energia".
        bool match = false;
        if (key == "MKT")
            match = universe.markets[in.market].prefix == value;
        else if (key == "GRP")
            match = in.group == value;
        else if (key == "NAT")
            match = in.nature == value;
        else if (key == "SEG")
            match = in.segment == value;
        else if (key == "TXT")
            match = Upper(in.code).find(value) != std::string::npos ||
                    Upper(in.name).find(value) != std::string::npos;
        if (!match)
            return false;
    }
    return true;
}

std::size_t CountMatching(const Universe& universe, std::string_view criterion) {
    std::size_t n = 0;
    for (const Instrument& in : universe.instruments)
        if (MatchesCriterion(universe, in, criterion))
            ++n;
    return n;
}

} // namespace velq::sim
