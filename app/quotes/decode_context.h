#pragma once
// What the quote decoder needs from the session, as plain data: the session fills it after
// login (catalogue, lookups, phase names, session switches) and the decoder only reads it.
#include "base/ole_date.h" // LocalNowOle
#include "quotes/code_key.h"
#include "quotes/quote_columns.h"
#include "quotes/quote_formatter.h"

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velq {

// One entry of the column catalogue, in load order (the x field addresses it by number).
struct QuoteColumnDef {
    std::string identifier;
    QuoteColumnKind kind = QuoteColumnKind::Text;
    QuoteColumn column = QuoteColumn::None; // the identifier, when it is one we know

    QuoteColumnDef() = default;
    QuoteColumnDef(std::string id, QuoteColumnKind k)
        : identifier(std::move(id)), kind(k), column(QuoteColumnFromName(identifier)) {}
};

// code=name list compared without regard to case (the later of two equal codes wins).
class CodeNameList {
public:
    void Set(std::string_view code, std::string_view name);
    // nullptr when the code is not listed.
    const std::string* Find(std::string_view code) const;
    void Clear() { names_.clear(); }
    std::size_t size() const { return names_.size(); }

private:
    std::unordered_map<std::string, std::string, CodeKeyHash, CodeKeyEqual> names_;
};

// Names of the market phases: the service's list first, then the built-in names.
class MarketPhaseNames {
public:
    // Keys are compared upper-cased.
    void SetServiceName(char phase, std::string name);
    void ClearService();
    // "" when neither list knows the phase.
    std::string_view Name(char phase) const;
    static std::string_view BuiltInName(char phase);

private:
    std::array<std::string, 256> service_;
    std::bitset<256> listed_;
};

struct DecodeContext {
    QuoteFormatter formatter;
    // _HideIdBorsa: displayed codes lose their exchange prefix, a leading '_' and a trailing '~'.
    bool hide_id_borsa = false;
    // Local date and time (OLE) of the line, for "today" and for times that cannot be decoded;
    // 0 reads the clock once per line.
    double now = 0;
    std::vector<QuoteColumnDef> columns;
    MarketPhaseNames phases;
    CodeNameList tipo_mercato; // market types
    CodeNameList gruppo_merc;  // market groups
    CodeNameList segmento;     // segments
    CodeNameList natura;       // instrument natures
    CodeNameList emittenti;    // issuers
};

} // namespace velq
