#pragma once
// The list requests of a table: automatic insertion by basket (SUBSET) or market criterion
// (IFIND3), sorting by the service (SORT), full refresh, and dynamic lists (DYNALIST). Each
// request owns its exact tag and the name of the table it was made for, so its answers can
// never land in another table.
#include "tables/dyna_list.h"
#include "tables/pending_request.h"
#include "tables/subset_cache.h"
#include "tables/table_document.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velq {

using StatusSink = std::function<void(const std::string&)>;

struct ListAnswer {
    bool ok = false;
    std::string table; // the table the request was made for
    std::vector<InstrumentEntry> entries;
    std::string error;
};

// Baskets and criteria end up inside a protocol line: no control bytes, and something to ask.
bool IsSendableSubset(std::string_view subset);

class AutoInsertRequest final : public PendingRequest {
public:
    using Done = std::function<void(const ListAnswer&)>;
    static constexpr std::chrono::seconds kDeadline{120};

    // `subset`: a basket, or a market criterion starting with "=". `market_marker` tells the
    // main window's requests ("OPN1") from a detached window's ("OPN2"). nullptr when the
    // subset cannot be sent.
    static std::unique_ptr<AutoInsertRequest> Start(TableServicePort& port, SubsetCache& cache,
                                                    const std::string& table,
                                                    const std::string& subset, int sort_column,
                                                    const std::string& market_marker,
                                                    StatusSink status, Done done);

    const std::string& Tag() const { return tag_; }
    const std::string& Table() const { return table_; }
    bool IsMarket() const { return market_; }

private:
    AutoInsertRequest(TableServicePort& port, SubsetCache& cache, bool market, std::string table,
                      StatusSink status, Done done);
    bool OnLine(std::string_view line) override;
    void OnTimeout() override;
    bool OnBasketLine(std::string_view rest);
    bool OnMarketLine(std::string_view rest);
    void Complete(ListAnswer answer);

    SubsetCache& cache_;
    bool market_;
    std::string table_;
    std::string tag_;
    std::vector<std::string> found_;
    StatusSink status_;
    Done done_;
};

class SortRequest final : public PendingRequest {
public:
    struct Answer {
        std::string table;
        int column = 0;
        std::vector<InstrumentEntry> rows; // in the service's order
    };
    using Done = std::function<void(const Answer&)>;
    static constexpr std::chrono::seconds kDeadline{60};
    // Lines are cut once their code part passes this many characters.
    static constexpr std::size_t kMaxCodeChars = 3072;

    // Sends SORT-BEGIN, SORT and SORT-END for `rows` (in grid order). Answer positions refer
    // to this list, whatever happens to the grid meanwhile.
    static std::unique_ptr<SortRequest> Start(TableServicePort& port, const std::string& table,
                                              int column, std::vector<InstrumentEntry> rows,
                                              Done done);

private:
    SortRequest(TableServicePort& port, std::string table, int column,
                std::vector<InstrumentEntry> rows, Done done);
    bool OnLine(std::string_view line) override;
    void OnTimeout() override {}

    std::string table_;
    int column_;
    std::vector<InstrumentEntry> sent_;
    std::vector<InstrumentEntry> sorted_;
    Done done_;
};

class FullRefreshRequest final : public PendingRequest {
public:
    using Done = std::function<void(bool completed, const std::string& message)>;
    static constexpr std::chrono::seconds kDeadline{90};

    // "XS-*", the codes in "XS+" lines the service accepts (code_lines.h), "ECHO FULL_REFRESH-END";
    // done(true) at "FULL_REFRESH-END", done(false, "Tempo esaurito: ...") at the deadline.
    static std::unique_ptr<FullRefreshRequest>
    Start(TableServicePort& port, const std::vector<std::string>& codes, Done done,
          std::chrono::milliseconds deadline = kDeadline);

private:
    FullRefreshRequest(TableServicePort& port, Done done, std::chrono::milliseconds deadline);
    bool OnLine(std::string_view line) override;
    void OnTimeout() override;
    Done done_;
};

class DynaListRequest final : public PendingRequest {
public:
    using Done = std::function<void(const std::string& name)>;
    static constexpr std::chrono::seconds kDeadline{60};

    static std::unique_ptr<DynaListRequest> Start(TableServicePort& port, TDynaListManager& lists,
                                                  const std::string& name, Done done);

private:
    DynaListRequest(TableServicePort& port, TDynaListManager& lists, std::string name, Done done);
    bool OnLine(std::string_view line) override;
    void OnTimeout() override {}
    TDynaListManager& lists_;
    std::string name_;
    Done done_;
};

} // namespace velq
