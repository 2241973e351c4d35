/*
 * Parses the text lines clients send. Login lines for the access and data connections go to their
 * own parsers, and command lines are sorted by keyword into a ClientCommand whose args hold the
 * rest of the line. Per-command parsers then split those args into request structs. Each result
 * holds string_views into the caller's line, so that line must outlive them. Bad input is reported
 * as nullopt or, for subscriptions, as a count of rejected items, never by throwing.
 */
#include "client_line.h"

#include "base/name_guard.h"

#include <charconv>

namespace velq::sim {

namespace {

// Upper-cases ASCII only; every byte outside a–z is returned unchanged, whatever the locale.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Keyword alone or followed by a blank; args = text after that blank.
bool MatchWord(std::string_view line, std::string_view word, std::string_view& args) {
    if (!StartsWithNoCase(line, word))
        return false;
    if (line.size() == word.size()) {
        args = {};
        return true;
    }
    // A keyword must be followed by a blank or the end of the line, so "ASLX" does not match
    // "ASL". The match itself ignores case.
    if (line[word.size()] != ' ')
        return false;
    args = line.substr(word.size() + 1);
    return true;
}

// Rejects blanks, control bytes and DEL; bytes above 0x7F pass, and an empty text passes too.
bool IsPrintableToken(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

// Blanks and tabs around the number are allowed, but text inside it is not: " 12 " parses, "12a"
// and "+12" fail.
template <typename T> std::optional<T> ParseNumber(std::string_view text) {
    text = TrimBlanks(text);
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

bool IsDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// Only spaces and tabs are trimmed; CR and LF stay.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Upper(text[i]) != Upper(prefix[i]))
            return false;
    return true;
}

// Always returns at least one field. "" gives one empty field, "a||b" gives three, and a trailing
// separator gives an empty last field.
std::vector<std::string_view> SplitFields(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// Expects "L" user "@" domain, then ':' or "|SetSId:", then the password. Example:
// "Ldemo@VLQ:demo" gives user demo, domain VLQ and password demo. The user runs up to the first
// '@' and holds 1 to 128 characters. The password may be empty and may itself contain ':' or '@'.
std::optional<AccessLogin> ParseAccessLogin(std::string_view line) {
    if (line.size() < 3 || line[0] != 'L')
        return std::nullopt;
    const std::string_view rest = line.substr(1);
    const std::size_t at = rest.find('@');
    if (at == std::string_view::npos || at == 0 || at > 128)
        return std::nullopt;
    AccessLogin login;
    login.user = rest.substr(0, at);
    const std::string_view tail = rest.substr(at + 1);
    static constexpr std::string_view kSessionTag = "|SetSId:";
    std::size_t sep = tail.find(kSessionTag);
    std::size_t sep_len = kSessionTag.size();
    // When the session tag is absent, the first ':' after the '@' ends the domain.
    if (sep == std::string_view::npos) {
        sep = tail.find(':');
        sep_len = 1;
    }
    if (sep == std::string_view::npos)
        return std::nullopt;
    login.domain = tail.substr(0, sep);
    login.password = tail.substr(sep + sep_len);
    if (login.domain.empty() || login.domain.size() > 64 || !IsPrintableToken(login.user) ||
        !IsPrintableToken(login.domain) || login.password.size() > 256)
        return std::nullopt;
    return login;
}

std::optional<std::string_view> ParseDataLogin(std::string_view line) {
    if (line.size() < 2 || line[0] != 'L')
        return std::nullopt;
    // The whole rest of the line is one token of 1 to 128 printable characters.
    const std::string_view token = line.substr(1);
    if (token.size() > 128 || !IsPrintableToken(token))
        return std::nullopt;
    return token;
}

ClientCommand ClassifyCommand(std::string_view line) {
    ClientCommand cmd;
    std::string_view args;
    // A tagged line is "{id} KEYWORD args": the tag keeps its braces and must close within the
    // first 200 characters. After a tag only SQL, GETFILE, SUBSET, IFIND3 and PUTFILE are
    // recognised. For anything else kind keeps its default while tag is set.
    if (!line.empty() && line[0] == '{') {
        const std::size_t close = line.find('}');
        if (close == std::string_view::npos || close > 200)
            return cmd;
        cmd.tag = line.substr(0, close + 1);
        std::string_view rest = line.substr(close + 1);
        if (!rest.empty() && rest[0] == ' ')
            rest.remove_prefix(1);
        if (MatchWord(rest, "SQL", args))
            cmd.kind = CommandKind::Sql;
        else if (MatchWord(rest, "GETFILE", args))
            cmd.kind = CommandKind::GetFile;
        else if (MatchWord(rest, "SUBSET", args))
            cmd.kind = CommandKind::Subset;
        else if (MatchWord(rest, "IFIND3", args))
            cmd.kind = CommandKind::Find;
        else if (rest.substr(0, 7) == "PUTFILE") {
            cmd.kind = CommandKind::PutFile;
            args = rest; // the whole upload line
        }
        cmd.args = args;
        return cmd;
    }
    if (line == "?" || (!line.empty() && line[0] == '?')) {
        cmd.kind = CommandKind::KeepAliveProbe;
        return cmd;
    }
    if (line == "!") {
        cmd.kind = CommandKind::KeepAliveAnswer;
        return cmd;
    }
    struct Word {
        std::string_view word;
        CommandKind kind;
    };
    // Longer keywords before their prefixes (ASL before AS, SORT-BEGIN before SORT).
    static constexpr Word kWords[] = {
        {"ECHO", CommandKind::Echo},
        {"ASL", CommandKind::Asl},
        {"EXLIST", CommandKind::ExchangeList},
        {"INFO", CommandKind::Info},
        {"QUERYDS", CommandKind::QueryDs},
        {"TIME", CommandKind::Time},
        {"MARQUEE", CommandKind::Marquee},
        {"ARCEXTENSION", CommandKind::ArchiveDepth},
        {"NDG", CommandKind::NdgList},
        {"DYNALIST", CommandKind::DynaList},
        {"GETFILE", CommandKind::GetFile},
        {"SORT-BEGIN", CommandKind::SortBegin},
        {"SORT-END", CommandKind::SortEnd},
        {"SORT", CommandKind::SortCodes},
        {"ILIST", CommandKind::InstrumentList},
        {"GRAF_DS", CommandKind::HistoryBars},
        {"GRAF_TK", CommandKind::HistoryTicks},
        {"GRAF_CLOSE", CommandKind::HistoryClose},
        {"HN", CommandKind::Headlines},
        {"PORTF-ACCTS", CommandKind::PortfolioAccounts},
        {"PORTF-MOVS", CommandKind::PortfolioMovements},
        {"ADD-PORTF-ACCT", CommandKind::AddPortfolioAccount},
        {"ADD-PORTF-MOV", CommandKind::AddPortfolioMovement},
        {"DEL-PORTF-ACCT", CommandKind::DelPortfolioAccount},
        {"DEL-PORTF-MOV", CommandKind::DelPortfolioMovement},
        {"SENDSMTP", CommandKind::SendMail},
    };
    // The first entry in table order that matches wins.
    for (const Word& w : kWords) {
        if (MatchWord(line, w.word, args)) {
            cmd.kind = w.kind;
            cmd.args = args;
            return cmd;
        }
    }
    // The version request carries the client's tag right after the keyword.
    if (StartsWithNoCase(line, "LATEST-VERSION")) {
        cmd.kind = CommandKind::LatestVersion;
        cmd.args = line.substr(14);
        return cmd;
    }
    // AS, YS or XS, in upper case and followed directly by '+' or '-'; args start at that sign so
    // ParseSubscription can read it.
    if (line.size() >= 3 && (line[0] == 'A' || line[0] == 'Y' || line[0] == 'X') &&
        line[1] == 'S' && (line[2] == '+' || line[2] == '-')) {
        cmd.kind = CommandKind::Subscription;
        cmd.args = line.substr(2);
        return cmd;
    }
    return cmd;
}

const char* CommandName(CommandKind kind) {
    switch (kind) {
    case CommandKind::KeepAliveProbe:
        return "?";
    case CommandKind::KeepAliveAnswer:
        return "!";
    case CommandKind::Echo:
        return "ECHO";
    case CommandKind::Asl:
        return "ASL";
    case CommandKind::ExchangeList:
        return "EXLIST";
    case CommandKind::LatestVersion:
        return "LATEST-VERSION";
    case CommandKind::Info:
        return "INFO";
    case CommandKind::QueryDs:
        return "QUERYDS";
    case CommandKind::Time:
        return "TIME";
    case CommandKind::Marquee:
        return "MARQUEE";
    case CommandKind::ArchiveDepth:
        return "ARCEXTENSION";
    case CommandKind::NdgList:
        return "NDG";
    case CommandKind::DynaList:
        return "DYNALIST";
    case CommandKind::GetFile:
        return "GETFILE";
    case CommandKind::Subscription:
        return "subscription";
    case CommandKind::SortBegin:
        return "SORT-BEGIN";
    case CommandKind::SortCodes:
        return "SORT";
    case CommandKind::SortEnd:
        return "SORT-END";
    case CommandKind::Subset:
        return "SUBSET";
    case CommandKind::Find:
        return "IFIND3";
    case CommandKind::InstrumentList:
        return "ILIST";
    case CommandKind::Sql:
        return "SQL";
    case CommandKind::HistoryBars:
        return "GRAF_DS";
    case CommandKind::HistoryTicks:
        return "GRAF_TK";
    case CommandKind::HistoryClose:
        return "GRAF_CLOSE";
    case CommandKind::Headlines:
        return "HN";
    case CommandKind::SendMail:
        return "SENDSMTP";
    case CommandKind::PutFile:
        return "PUTFILE";
    case CommandKind::PortfolioAccounts:
        return "PORTF-ACCTS";
    case CommandKind::PortfolioMovements:
        return "PORTF-MOVS";
    case CommandKind::AddPortfolioAccount:
        return "ADD-PORTF-ACCT";
    case CommandKind::AddPortfolioMovement:
        return "ADD-PORTF-MOV";
    case CommandKind::DelPortfolioAccount:
        return "DEL-PORTF-ACCT";
    case CommandKind::DelPortfolioMovement:
        return "DEL-PORTF-MOV";
    case CommandKind::NotServed:
        return "not served";
    case CommandKind::Unknown:
        return "unknown";
    }
    return "unknown";
}

// Items are comma-separated. A leading sign sets the mode for that item and the ones after it, so
// "AS+A,B,-C" adds A and B and removes C. "-*" clears all, "+*" counts as rejected, and a trailing
// '!' asks for the book. Codes failing IsSafeCode or holding another '!' are counted as rejected
// rather than failing the line.
std::optional<SubscriptionChange> ParseSubscription(std::string_view line) {
    if (line.size() < 2 || (line[0] != 'A' && line[0] != 'Y' && line[0] != 'X') || line[1] != 'S')
        return std::nullopt;
    SubscriptionChange change;
    change.verb = line[0];
    bool add = true;
    for (std::string_view item : SplitFields(line.substr(2), ',')) {
        item = TrimBlanks(item);
        if (!item.empty() && (item[0] == '+' || item[0] == '-')) {
            add = item[0] == '+';
            item.remove_prefix(1);
        }
        if (item.empty())
            continue;
        if (item == "*") {
            if (!add)
                change.clear_all = true;
            else
                ++change.rejected;
            continue;
        }
        SubscriptionChange::Item entry;
        entry.add = add;
        if (item.back() == '!') {
            entry.book = true;
            item.remove_suffix(1);
        }
        if (!IsSafeCode(item) || item.find('!') != std::string_view::npos) {
            ++change.rejected;
            continue;
        }
        entry.code = item;
        change.items.push_back(entry);
    }
    return change;
}

// Two or three '|' fields: the database and the Base64 query, both non-empty after trimming. A
// third field is accepted but not kept.
std::optional<SqlRequest> ParseSqlRequest(std::string_view args) {
    const auto fields = SplitFields(args, '|');
    if (fields.size() < 2 || fields.size() > 3)
        return std::nullopt;
    SqlRequest req;
    req.database = TrimBlanks(fields[0]);
    req.query_base64 = TrimBlanks(fields[1]);
    if (req.database.empty() || req.query_base64.empty())
        return std::nullopt;
    return req;
}

// Fields are handle|code|period|from|to, for example "1|ABC|D|20240101|20240131". Fields past the
// fifth are ignored. From must be 8 or 14 digits; to may be any run of at least 8 digits.
std::optional<HistoryRequest> ParseHistoryRequest(std::string_view args) {
    const auto fields = SplitFields(TrimBlanks(args), '|');
    if (fields.size() < 5)
        return std::nullopt;
    HistoryRequest req;
    const auto handle = ParseNumber<std::int64_t>(fields[0]);
    if (!handle)
        return std::nullopt;
    req.handle = *handle;
    req.code = TrimBlanks(fields[1]);
    req.period = TrimBlanks(fields[2]);
    req.from = TrimBlanks(fields[3]);
    req.to = TrimBlanks(fields[4]);
    if (!IsSafeCode(req.code) || req.period.empty() || req.period.size() > 16)
        return std::nullopt;
    if (!IsDigits(req.from) || (req.from.size() != 8 && req.from.size() != 14))
        return std::nullopt;
    if (!IsDigits(req.to) || req.to.size() < 8)
        return std::nullopt;
    return req;
}

std::optional<std::int64_t> ParseHistoryClose(std::string_view args) {
    const auto fields = SplitFields(TrimBlanks(args), '|');
    // SplitFields always yields a first field, so this index is valid even for empty args. Only
    // the handle before the first '|' is read.
    return ParseNumber<std::int64_t>(fields[0]);
}

std::optional<FileRequest> ParseFileRequest(std::string_view args) {
    const std::size_t bar = args.find('|');
    FileRequest req;
    req.name = TrimBlanks(args.substr(0, bar));
    // The URL is empty when no '|' is present; only the name is required.
    req.url = bar == std::string_view::npos ? std::string_view{} : TrimBlanks(args.substr(bar + 1));
    if (req.name.empty())
        return std::nullopt;
    return req;
}

// Fields are table|column|codes...; column -1 is allowed, and empty code fields are skipped.
std::optional<SortRequest> ParseSortRequest(std::string_view args) {
    const auto fields = SplitFields(TrimBlanks(args), '|');
    if (fields.size() < 2)
        return std::nullopt;
    SortRequest req;
    req.table = TrimBlanks(fields[0]);
    const auto column = ParseNumber<int>(fields[1]);
    if (req.table.empty() || !column || *column < -1)
        return std::nullopt;
    req.column = *column;
    for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string_view code = TrimBlanks(fields[i]);
        if (!code.empty())
            req.codes.push_back(code);
    }
    return req;
}

FindRequest ParseFindRequest(std::string_view args) {
    FindRequest req;
    std::string_view text = TrimBlanks(args);
    if (!text.empty() && text.back() == '|')
        text.remove_suffix(1);
    // The sort column is the run of digits at the end; the criterion is what precedes it.
    std::size_t digits = 0;
    while (digits < text.size() && digits < 4 && text[text.size() - 1 - digits] >= '0' &&
           text[text.size() - 1 - digits] <= '9')
        ++digits;
    std::string_view criterion = text;
    // A table without a sort column sends -1.
    const bool negative = digits > 0 && text.size() > digits + 1 &&
                          text[text.size() - digits - 1] == '-';
    const std::size_t number = digits + (negative ? 1 : 0);
    // Trace for "crit|-1|": the final bar is dropped, leaving one digit preceded by '-' and then
    // '|'. Column becomes -1 and the criterion "crit". Text without such a bar keeps the column at
    // its default.
    if (digits > 0 && text.size() > number && text[text.size() - number - 1] == '|') {
        const auto column = ParseNumber<int>(text.substr(text.size() - digits));
        req.column = negative ? -column.value_or(0) : column.value_or(0);
        criterion = text.substr(0, text.size() - number - 1);
    }
    req.criterion = TrimBlanks(criterion);
    return req;
}

} // namespace velq::sim
