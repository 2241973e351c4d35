#pragma once
// Parsers of the lines a client sends to the access and data servers. Plain functions on
// string views (no sockets, no Qt) so they can be unit-tested and fuzzed; every result
// refers into the given line, which must outlive it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq::sim {

struct AccessLogin {
    std::string_view user;
    std::string_view domain;
    std::string_view password;
};

// "L" user "@" domain separator password, where the separator is "|SetSId:" or ":".
// nullopt when the line is not a login line of that shape.
std::optional<AccessLogin> ParseAccessLogin(std::string_view line);

// "L" token -> token (1..128 printable characters, no blanks).
std::optional<std::string_view> ParseDataLogin(std::string_view line);

enum class CommandKind {
    KeepAliveProbe,  // "?"
    KeepAliveAnswer, // "!"
    Echo,            // "ECHO text"
    Asl,             // "ASL n"
    ExchangeList,    // "EXLIST"
    LatestVersion,   // "LATEST-VERSION..."
    Info,            // "INFO"
    QueryDs,         // "QUERYDS"
    Time,            // "TIME"
    Marquee,         // "MARQUEE"
    ArchiveDepth,    // "ARCEXTENSION"
    NdgList,         // "NDG"
    DynaList,        // "DYNALIST name"
    GetFile,         // "GETFILE name|url", optionally tagged
    Subscription,    // "AS...", "YS...", "XS..."
    SortBegin,       // "SORT-BEGIN table|column"
    SortCodes,       // "SORT table|column|code|code..."
    SortEnd,         // "SORT-END table|column"
    Subset,          // tag "SUBSET basket"
    Find,            // tag "IFIND3 criterion column|"
    InstrumentList,  // "ILIST node"
    Sql,             // tag "SQL db|base64|0"
    HistoryBars,     // "GRAF_DS ..."
    HistoryTicks,    // "GRAF_TK ..."
    HistoryClose,    // "GRAF_CLOSE handle|"
    Headlines,       // "HN channels"
    SendMail,        // "SENDSMTP to|&from=...&subject=...|body"
    PutFile,         // tag "PUTFILE-BEGIN/PUTFILE:/PUTFILE-END/PUTFILE-ERROR ..."
    PortfolioAccounts,    // "PORTF-ACCTS domain"
    PortfolioMovements,   // "PORTF-MOVS domain"
    AddPortfolioAccount,  // "ADD-PORTF-ACCT domain|name|commission|"
    AddPortfolioMovement, // "ADD-PORTF-MOV domain|movement fields|"
    DelPortfolioAccount,  // "DEL-PORTF-ACCT domain|name|"
    DelPortfolioMovement, // "DEL-PORTF-MOV domain|account|id|"
    NotServed,       // understood, not served here
    Unknown,
};

struct ClientCommand {
    CommandKind kind = CommandKind::Unknown;
    std::string_view tag;  // "{...}" of a tagged request, else empty
    std::string_view args; // text after the keyword (and its blank), untrimmed
};

ClientCommand ClassifyCommand(std::string_view line);
const char* CommandName(CommandKind kind);

// Active-set change text of an AS/YS/XS line.
struct SubscriptionChange {
    char verb = 0;          // 'A', 'Y' or 'X'
    bool clear_all = false; // "-*" seen (applied before the items, wherever it appears)
    struct Item {
        bool add = true;
        bool book = false; // code ended with '!'
        std::string_view code;
    };
    std::vector<Item> items;
    std::size_t rejected = 0; // malformed codes skipped
};
// nullopt when the verb is missing; bad codes are skipped and counted.
std::optional<SubscriptionChange> ParseSubscription(std::string_view line);

struct SqlRequest {
    std::string_view database;
    std::string_view query_base64;
};
// args of a Sql command: "db|base64|0" (the trailing field is accepted when absent).
std::optional<SqlRequest> ParseSqlRequest(std::string_view args);

struct HistoryRequest {
    std::int64_t handle = 0;
    std::string_view code;
    std::string_view period;
    std::string_view from; // "yyyymmdd" or "yyyymmddhhnnss"
    std::string_view to;   // "yyyymmdd"
};
std::optional<HistoryRequest> ParseHistoryRequest(std::string_view args);
std::optional<std::int64_t> ParseHistoryClose(std::string_view args);

// "name|url" of GETFILE.
struct FileRequest {
    std::string_view name;
    std::string_view url;
};
std::optional<FileRequest> ParseFileRequest(std::string_view args);

// "table|column[|code|code...]" of the SORT family.
struct SortRequest {
    std::string_view table;
    int column = 0;
    std::vector<std::string_view> codes;
};
std::optional<SortRequest> ParseSortRequest(std::string_view args);

// "criterion column|" of IFIND3: the column is the number before the final '|'.
struct FindRequest {
    std::string_view criterion;
    int column = 0;
};
FindRequest ParseFindRequest(std::string_view args);

// Splits at every `sep` (empty fields kept).
std::vector<std::string_view> SplitFields(std::string_view text, char sep);
std::string_view TrimBlanks(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace velq::sim
