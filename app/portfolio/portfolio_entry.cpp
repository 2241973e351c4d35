/*
 * Validates what the user typed in the trade, banking and new-account dialogs and turns it into
 * numbers. Each check returns either a refusal, with its message and the field to focus again, or
 * an accepted result that may still carry a question for the user. Every check reads its inputs
 * with ReadTypedNumber and stops at the first rule that fails, so the order of the tests decides
 * which message the user sees.
 */
#include "portfolio/portfolio_entry.h"

#include "base/ascii.h"
#include "base/numbers.h"

#include <cmath>

namespace velq {

// Reads numbers like ReadPortfolioNumber, except that unreadable or non-finite text gives nullopt
// instead of 0, so the dialogs can refuse it; e.g. " 3,75 " reads 3.75.
std::optional<double> ReadTypedNumber(std::string_view text) {
    std::string s(Trim(text));
    for (char& c : s)
        if (c == ',')
            c = '.';
    const auto v = ParseDouble(s);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

EntryCheck CheckTrade(bool sale, std::string_view price, std::string_view quantity,
                      std::string_view commission, double available) {
    EntryCheck c;
    const auto p = ReadTypedNumber(price);
    const auto q = ReadTypedNumber(quantity);
    const auto k = ReadTypedNumber(commission);
    // Zero is refused here field by field. A negative price or quantity passes these tests and,
    // once the commission has been checked, is refused below under the error caption.
    if (!p || *p == 0) {
        c.message = sale ? "Prezzo di vendita: dato non valido." : "Prezzo di acquisto: dato non valido.";
        c.field = EntryField::Price;
        return c;
    }
    if (!q || *q == 0) {
        c.message = sale ? "Quantit\xE0 venduta: dato non valido." : "Quantit\xE0 acquistata: dato non valido.";
        c.field = EntryField::Quantity;
        return c;
    }
    // The commission is a percentage, and both 0 and 100 are accepted.
    if (!k || *k < 0 || *k > 100) {
        c.message = "Commissioni: dato non valido.";
        c.field = EntryField::Commission;
        return c;
    }
    if (*p < 0 || *q < 0) {
        c.message = "Operazione non riuscita: uno o pi\xF9 valori immessi sono errati.";
        c.field = *p < 0 ? EntryField::Price : EntryField::Quantity;
        c.error_caption = true;
        return c;
    }
    if (sale && *q > available) {
        c.message = "La quantit\xE0 specificata supera quella effettivamente presente in portafoglio.";
        c.field = EntryField::Quantity;
        return c;
    }
    // The money a purchase takes includes its commission.
    if (!sale && available < *p * *q * (1 + *k / 100))
        c.confirm = "Liquidit\xE0 insufficiente per effettuare l'acquisto. Si desidera effettuare "
                    "ugualmente l'operazione?";
    // A purchase beyond the liquidity still passes, with confirm set: price 10, quantity 100 and
    // commission 1.5 cost 1015, so 1000 of liquidity asks first.
    c.ok = true;
    c.price = *p;
    c.quantity = *q;
    c.commission = *k;
    return c;
}

EntryCheck CheckBanking(bool withdrawal, std::string_view amount, double liquidity) {
    EntryCheck c;
    const auto a = ReadTypedNumber(amount);
    if (!a || *a <= 0) {
        c.message = "L'importo deve essere maggiore di zero.";
        c.field = EntryField::Amount;
        return c;
    }
    if (withdrawal && *a > liquidity)
        c.confirm = "L'importo del prelievo supera la liquidit\xE0 del conto. Si desidera "
                    "ugualmente registrare il prelievo?";
    c.ok = true;
    // The amount travels in the price field; quantity and commission stay 0.
    c.price = *a;
    return c;
}

AccountCheck CheckNewAccount(std::string_view code, std::string_view commission,
                             const std::vector<std::string>& existing) {
    AccountCheck c;
    // The typed code is cut to kMaxAccountName bytes before it is normalised, so a longer code is
    // shortened rather than refused.
    const std::string name = ToUpperAscii(Trim(code)).substr(0, kMaxAccountName);
    const auto normal = NormaliseAccountName(name);
    if (!normal) {
        c.message = "Codice del conto non valido: usare da 1 a 20 caratteri, senza \"|\".";
        return c;
    }
    // Existing names are trimmed and compared without case, so "abc " clashes with "ABC".
    for (const std::string& e : existing)
        if (EqualsNoCase(Trim(e), *normal)) {
            c.message = "Il conto \"" + *normal + "\" esiste gi\xE0.";
            return c;
        }
    const auto k = ReadTypedNumber(commission);
    if (!k || *k < 0 || *k > 100) {
        c.message = "Commissioni: dato non valido.";
        return c;
    }
    c.name = normal;
    c.commission = *k;
    return c;
}

} // namespace velq
