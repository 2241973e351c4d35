/*
 * Holds the alert list as entries pairing each alert with an id from a counter that only grows, so
 * an id keeps naming the same alert while others are added, removed or replaced. Every method that
 * edits the list calls Changed, which marks the code-and-Parametro index stale; ControllaAlert
 * rebuilds it on its first call after a change, so many edits cost one rebuild. News alerts are
 * not indexed: ControllaAlertNotizia scans the whole list.
 */
#include "alerts/alert_book.h"

#include <algorithm>

namespace velq {

AlertBook::Id AlertBook::Add(TDatiAlert alert) {
    // next_id_ starts at 1, so 0 is never handed out.
    const Id id = next_id_++;
    entries_.push_back({id, std::move(alert)});
    Changed();
    return id;
}

// Ids go on from next_id_ instead of restarting, so an id kept from the previous list makes Find
// return nullptr instead of naming a new alert.
void AlertBook::Assign(std::vector<TDatiAlert> alerts) {
    entries_.clear();
    for (TDatiAlert& a : alerts)
        entries_.push_back({next_id_++, std::move(a)});
    Changed();
}

bool AlertBook::Remove(Id id) {
    const int at = PositionOf(id);
    if (at < 0)
        return false;
    // Erasing shifts the positions of every later entry, and the index stores positions, so it
    // must be marked stale.
    entries_.erase(entries_.begin() + at);
    Changed();
    return true;
}

void AlertBook::Clear() {
    entries_.clear();
    Changed();
}

bool AlertBook::Update(Id id, const TDatiAlert& alert) {
    const int at = PositionOf(id);
    if (at < 0)
        return false;
    // The new data may change Codice or Parametro, which decide where the index files this entry.
    entries_[static_cast<std::size_t>(at)].alert = alert;
    Changed();
    return true;
}

// Linear scan in list order.
int AlertBook::PositionOf(Id id) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

const TDatiAlert* AlertBook::Find(Id id) const {
    const int at = PositionOf(id);
    // The pointer stays valid only until the next change to entries_.
    return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)].alert;
}

std::vector<TDatiAlert> AlertBook::Alerts() const {
    std::vector<TDatiAlert> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.push_back(e.alert);
    return out;
}

void AlertBook::BuildIndex() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const TDatiAlert& a = entries_[i].alert;
        // Only Parametro 0-4 is indexed; news (5) and any larger value are left out. Stato is not
        // checked here, so disabled and fired alerts are indexed and skipped at check time.
        if (a.Parametro < kParamNews)
            index_[a.Codice][a.Parametro].push_back(static_cast<std::uint32_t>(i));
    }
    index_valid_ = true;
}

void AlertBook::ControllaAlert(int parametro, std::string_view code, double value,
                               std::vector<Id>& fired) {
    // Besides the rule for 0, this keeps parametro inside the Positions array.
    if (value == 0 || parametro < 0 || parametro >= kParamNews)
        return;
    if (!index_valid_)
        BuildIndex();
    const auto it = index_.find(code);
    if (it == index_.end())
        return;
    // operator[] on the map entry found above, so no entry is created.
    for (const std::uint32_t at : it->second[static_cast<std::size_t>(parametro)]) {
        Entry& e = entries_[at];
        TDatiAlert& a = e.alert;
        if (a.Stato != kStateWaiting)
            continue;
        // Example: Minimo 10, Massimo 12: 9.5 and 12.5 fire, 10 and 12 do not; with Minimo 0 only
        // the upper limit applies.
        if ((a.Minimo != 0 && value < a.Minimo) || (a.Massimo != 0 && value > a.Massimo)) {
            // Stato is not part of the index key, so firing does not call Changed.
            a.Stato = kStateFired;
            a.ValoreScatto = value;
            a.Notizia.clear();
            fired.push_back(e.id);
        }
    }
}

void AlertBook::ControllaAlertNotizia(std::string_view instruments, std::string_view title,
                                      std::vector<Id>& fired) {
    std::string key;
    for (Entry& e : entries_) {
        TDatiAlert& a = e.alert;
        if (a.Stato != kStateWaiting || a.Parametro != kParamNews || a.Isin.empty())
            continue;
        // Example: ISIN IT123 looks for "{IT123}", so an instrument list holding "{IT1234}" does
        // not match it.
        key = "{" + a.Isin + "}";
        if (instruments.find(key) == std::string_view::npos)
            continue;
        a.Stato = kStateFired;
        a.ValoreScatto = 0;
        a.Notizia = std::string(title);
        fired.push_back(e.id);
    }
}

void AlertBook::AppendCodes(std::vector<std::string>& codes) const {
    for (const Entry& e : entries_) {
        const TDatiAlert& a = e.alert;
        // An alert with neither limit can never fire in ControllaAlert, so its code is not asked
        // for. A code watched by several alerts is appended once for each of them.
        if (a.Stato == kStateWaiting && a.Parametro < kParamNews && a.HasLimit() &&
            !a.Codice.empty())
            codes.push_back(a.Codice);
    }
}

bool AlertBook::AnyFired() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& e) { return e.alert.Stato == kStateFired; });
}

} // namespace velq
