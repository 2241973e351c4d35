/*
 * Holds the portfolio's account and movement lists and rebuilds them from the service's list
 * lines. TakeListLine gathers lines between a BEGIN and an END marker into incoming_ vectors and
 * swaps them in, stable-sorted by AccountLess or MovementLess, only at END, so readers see the old
 * list until a new one is complete. The Add and Remove methods then edit the sorted lists in
 * place, with upper_bound on the same comparers keeping that order.
 */
#include "portfolio/portfolio_book.h"

#include "base/ascii.h"

#include <algorithm>
#include <cmath>

namespace velq {

namespace {

// Upper-cased and padded to the account field's width, as names are compared.
std::string AccountKey(std::string_view name) {
    std::string key = ToUpperAscii(name);
    // Shorter names compare as if blank-filled to kMaxAccountName; longer ones are kept whole.
    if (key.size() < kMaxAccountName)
        key.append(kMaxAccountName - key.size(), ' ');
    return key;
}

double DayOf(double data) {
    // Unknown dates map to -1 to sort first; floor drops the time, so 45000.75 and 45000.2 share a
    // day and are ordered by Id number.
    return data == kUnknownDate ? -1.0 : std::floor(data);
}

} // namespace

bool AccountLess(const TPortafAcct& a, const TPortafAcct& b) {
    return AccountKey(a.Nome) < AccountKey(b.Nome);
}

bool MovementLess(const TPortafMov& a, const TPortafMov& b) {
    const std::string ka = AccountKey(a.Conto), kb = AccountKey(b.Conto);
    if (ka != kb)
        return ka < kb;
    const double da = DayOf(a.Data), db = DayOf(b.Data);
    if (da != db)
        return da < db;
    return MovementNumber(a.Id) < MovementNumber(b.Id);
}

void PortfolioBook::Note(const std::string& text) const {
    if (log_)
        log_("ERR", "portfolio: " + text);
}

bool PortfolioBook::TakeListLine(std::string_view line) {
    if (StartsWithNoCase(line, "PORTF-ACCTS-BEGIN")) {
        incoming_conti_.clear();
        // A new BEGIN discards any list left half received.
        receiving_accounts_ = true;
    } else if (StartsWithNoCase(line, "PORTF-ACCTS-END")) {
        // An END without its BEGIN keeps the current list.
        if (receiving_accounts_) {
            conti_ = std::move(incoming_conti_);
            std::stable_sort(conti_.begin(), conti_.end(), AccountLess);
        }
        incoming_conti_.clear();
        receiving_accounts_ = false;
    } else if (StartsWithNoCase(line, "PORTF-ACCTS:")) {
        RecordProblem problem;
        // 12 is the length of the "PORTF-ACCTS:" prefix; only the first 120 bytes of a bad line
        // are logged.
        auto account = ParseAccount(line.substr(12), &problem);
        if (!receiving_accounts_)
            Note("account line outside its list ignored");
        else if (!account)
            Note(std::string(problem.what) + ": " + std::string(line.substr(0, 120)));
        else
            incoming_conti_.push_back(std::move(*account));
    } else if (StartsWithNoCase(line, "PORTF-MOVS-BEGIN")) {
        incoming_movimenti_.clear();
        receiving_movements_ = true;
    } else if (StartsWithNoCase(line, "PORTF-MOVS-END")) {
        if (receiving_movements_) {
            movimenti_ = std::move(incoming_movimenti_);
            std::stable_sort(movimenti_.begin(), movimenti_.end(), MovementLess);
            // Set by the first complete movement list; nothing here clears it.
            movimenti_caricati_ = true;
        }
        incoming_movimenti_.clear();
        receiving_movements_ = false;
    } else if (StartsWithNoCase(line, "PORTF-MOVS:")) {
        RecordProblem problem;
        auto movement = ParseMovement(line.substr(11), &problem);
        // ParseMovement may report a problem and still return a movement, which is then kept; the
        // problem is logged either way.
        if (problem.what != nullptr)
            Note(std::string(problem.what) + ": " + std::string(line.substr(0, 120)));
        if (!receiving_movements_)
            Note("movement line outside its list ignored");
        else if (movement)
            incoming_movimenti_.push_back(std::move(*movement));
    } else {
        return false;
    }
    return true;
}

const TPortafAcct* PortfolioBook::FindAccount(std::string_view nome) const {
    for (const TPortafAcct& a : conti_)
        if (EqualsNoCase(Trim(a.Nome), Trim(nome)))
            return &a;
    return nullptr;
}

std::vector<const TPortafMov*> PortfolioBook::MovementsOf(std::string_view conto) const {
    std::vector<const TPortafMov*> out;
    for (const TPortafMov& m : movimenti_)
        if (EqualsNoCase(m.Conto, Trim(conto)))
            out.push_back(&m);
    return out;
}

std::int64_t PortfolioBook::NextMovementNumber() const {
    std::int64_t top = 0;
    for (const TPortafMov& m : movimenti_)
        top = std::max(top, MovementNumber(m.Id));
    // Example: numbers 3 in one account and 7 in another give 8.
    return top + 1;
}

void PortfolioBook::AddAccount(TPortafAcct account) {
    // upper_bound places a new account after any of equal key, as the stable sort would.
    const auto at = std::upper_bound(conti_.begin(), conti_.end(), account, AccountLess);
    conti_.insert(at, std::move(account));
}

void PortfolioBook::RemoveAccount(std::string_view nome) {
    const std::string name(Trim(nome));
    std::erase_if(conti_, [&](const TPortafAcct& a) { return EqualsNoCase(Trim(a.Nome), name); });
    std::erase_if(movimenti_, [&](const TPortafMov& m) { return EqualsNoCase(m.Conto, name); });
}

void PortfolioBook::AddMovement(TPortafMov movement) {
    const auto at = std::upper_bound(movimenti_.begin(), movimenti_.end(), movement, MovementLess);
    movimenti_.insert(at, std::move(movement));
}

bool PortfolioBook::RemoveMovement(std::string_view conto, std::string_view id) {
    const std::int64_t number = MovementNumber(id);
    // Searched from the end, so of several matches the last in list order goes;
    // std::next(it).base() is the forward iterator of that same element.
    for (auto it = movimenti_.rbegin(); it != movimenti_.rend(); ++it)
        if (EqualsNoCase(it->Conto, Trim(conto)) && MovementNumber(it->Id) == number) {
            movimenti_.erase(std::next(it).base());
            return true;
        }
    return false;
}

} // namespace velq
