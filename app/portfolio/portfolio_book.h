#pragma once
// The portfolio as the service last sent it: accounts (Conti) and movements (Movimenti), kept
// in their display order. Plain C++; the request queue changes it only on the service's word.
#include "portfolio/portfolio_records.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// Accounts by name, ignoring case (names compared as if padded with blanks to 20 bytes).
bool AccountLess(const TPortafAcct& a, const TPortafAcct& b);
// Account, then day (unknown first), then Id as a number.
bool MovementLess(const TPortafMov& a, const TPortafMov& b);

class PortfolioBook {
public:
    // Problems met while reading list lines (kind, text), for the connection log.
    using Log = std::function<void(const std::string& kind, const std::string& text)>;
    void SetLog(Log log) { log_ = std::move(log); }

    const std::vector<TPortafAcct>& Conti() const { return conti_; }
    const std::vector<TPortafMov>& Movimenti() const { return movimenti_; }
    bool MovimentiCaricati() const { return movimenti_caricati_; }

    // One line of the account or movement lists; true when it was one. A list being received
    // is gathered apart and replaces the old one only at its end line.
    bool TakeListLine(std::string_view line);
    bool Receiving() const { return receiving_accounts_ || receiving_movements_; }

    const TPortafAcct* FindAccount(std::string_view nome) const;
    // The movements of an account, in list order.
    std::vector<const TPortafMov*> MovementsOf(std::string_view conto) const;
    // Highest movement number of every account + 1 (1 for an empty list).
    std::int64_t NextMovementNumber() const;

    // Changes the service accepted.
    void AddAccount(TPortafAcct account);
    void RemoveAccount(std::string_view nome); // and its movements
    void AddMovement(TPortafMov movement);
    // The movement of that account and number (Ids compared as numbers); false when none.
    bool RemoveMovement(std::string_view conto, std::string_view id);

private:
    void Note(const std::string& text) const;

    std::vector<TPortafAcct> conti_, incoming_conti_;
    std::vector<TPortafMov> movimenti_, incoming_movimenti_;
    bool receiving_accounts_ = false, receiving_movements_ = false;
    bool movimenti_caricati_ = false;
    Log log_;
};

} // namespace velq
