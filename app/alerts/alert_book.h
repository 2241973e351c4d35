#pragma once
// The alert list (list order kept, as the alert tab shows it) and the evaluation of quotes
// and headlines against it. Price and volume alerts are found through an index by code and
// Parametro, so a quote of a code no alert watches costs one hash lookup. Plain C++.
#include "alerts/alert_data.h"
#include "quotes/code_key.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velq {

class AlertBook {
public:
    // Stable for the life of the alert (rows of the list refer to alerts by it).
    using Id = std::uint32_t;

    Id Add(TDatiAlert alert);
    // Replaces the whole list (a file was read).
    void Assign(std::vector<TDatiAlert> alerts);
    bool Remove(Id id);
    void Clear();
    // Replaces an alert's data; false for an unknown id.
    bool Update(Id id, const TDatiAlert& alert);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Id IdAt(std::size_t position) const { return entries_[position].id; }
    const TDatiAlert& At(std::size_t position) const { return entries_[position].alert; }
    // -1 for an unknown id.
    int PositionOf(Id id) const;
    const TDatiAlert* Find(Id id) const;
    std::vector<TDatiAlert> Alerts() const;

    // A watched value of `code` changed (Parametro 0-4). Armed alerts of that code and kind
    // whose band the value leaves fire: Stato 2, ValoreScatto, Notizia cleared. A value of 0
    // never fires, nor does a value equal to a limit. The fired ids are appended to `fired`.
    void ControllaAlert(int parametro, std::string_view code, double value, std::vector<Id>& fired);
    // A headline: armed news alerts whose "{ISIN}" occurs in `instruments` fire with `title`.
    // An alert without ISIN never fires.
    void ControllaAlertNotizia(std::string_view instruments, std::string_view title,
                               std::vector<Id>& fired);

    // Codes of armed price and volume alerts with a limit, for the active set.
    void AppendCodes(std::vector<std::string>& codes) const;
    bool AnyFired() const;

private:
    struct Entry {
        Id id = 0;
        TDatiAlert alert;
    };
    // Positions in entries_ of the alerts of one code, by Parametro (0-4), in list order.
    using Positions = std::array<std::vector<std::uint32_t>, kParamNews>;

    void Changed() { index_valid_ = false; }
    void BuildIndex();

    std::vector<Entry> entries_;
    Id next_id_ = 1;
    std::unordered_map<std::string, Positions, CodeKeyHash, CodeKeyEqual> index_;
    bool index_valid_ = false;
};

} // namespace velq
