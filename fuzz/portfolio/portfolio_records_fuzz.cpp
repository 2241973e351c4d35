// Fuzzes the portfolio lists as the service sends them: every line through the book, then the
// account's walk and composition over whatever was kept (no value that is not finite may come
// out), and the text form of each kept movement read back to the same record.
#include "portfolio/portfolio_book.h"
#include "portfolio/portfolio_calc.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velq;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PortfolioBook book;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        book.TakeListLine(bytes.substr(0, end));
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    for (const TPortafAcct& a : book.Conti()) {
        const AccountWalk walk = WalkAccount(book.MovementsOf(a.Nome));
        if (!std::isfinite(walk.liquidita) || !std::isfinite(walk.profitti))
            std::abort();
        for (const Holding& h : walk.holdings) {
            TTitObj q{h.codice, h.descrizione, 1e300, 0, 0, ""};
            const CompositionRow r = ComposeRow(h, &q, a.Commissioni);
            if (!std::isfinite(r.attuale) || !std::isfinite(r.plus_minus_pct) ||
                !std::isfinite(r.rendimento) || r.qta < 0)
                std::abort();
        }
    }
    for (const TPortafMov& m : book.Movimenti()) {
        if (!IsSendableMovement(m))
            continue;
        const auto back = ParseMovement(MovementText(m));
        if (!back || MovementText(*back) != MovementText(m))
            std::abort();
    }
    return 0;
}
