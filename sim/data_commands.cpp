// The data server's answers to client lines after login.
#include "find_criterion.h"
#include "base/base64.h"
#include "base/cp1252.h"
#include "base/name_guard.h"
#include "calendar.h"
#include "depth_page_template.h"
#include "log.h"
#include "sim_server.h"
#include "wire_format.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cctype>

namespace velq::sim {

namespace {

// Base64 characters per line: a 10000-character packet goes out as 3 chunks of 4096, 4096 and
// 1808.
constexpr std::size_t kSqlChunk = 4096;  // Base64 characters per SQL: line
// Raw bytes per line before Base64, so each FILE: line carries up to 2732 encoded characters.
constexpr std::size_t kFileChunk = 2048; // bytes per FILE: line
// Bound on entry text per line, not counting the head; SendList starts a new line once the next
// entry would pass it.
constexpr std::size_t kListLine = 3000;  // characters of list entries per line

// Upper-cases byte by byte; the cast to unsigned char keeps bytes above 127 valid input for
// toupper.
std::string UpperText(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Compares without case by upper-casing both sides; used for database, file, basket, table and
// list names.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return UpperText(a) == UpperText(b);
}

// Files velqsim serves by name when no file of that name lies in <data dir>/files.
std::string BuiltInFile(std::string_view name) {
    // Names match in any case, so "ABI.TXT" matches too. An empty result means no built-in file,
    // which AnswerFile reports as not found.
    if (EqualNoCase(name, "profondita.html"))
        return DepthPageTemplate();
    if (EqualNoCase(name, "abi.txt"))
        return "01000\tBanca Velq Centrale\r\n03001\tBanca Alvera\r\n03002\tCassa di Risparmio di "
               "Montari\r\n"
               "05034\tBanca Popolare di Colunata\r\n";
    return {};
}

} // namespace

// Entries read code=name; '|' in a name becomes '/', so a name cannot add a field to '|'-separated
// lines.
std::string SimServer::EntryOf(std::size_t inst) const {
    const Instrument& in = universe_.instruments[inst];
    std::string name = in.name;
    std::replace(name.begin(), name.end(), '|', '/');
    return in.code + "=" + name;
}

void SimServer::SendList(ClientSession& session, const std::string& head,
                         const std::vector<std::string>& items, char separator) {
    // Every line starts with head. A new line begins when the next entry and its separator would
    // take the line past kListLine plus the head's length, so head "NDG:" allows 3004 characters.
    // The first entry on a line always goes in, however long. With no items, nothing at all is
    // sent.
    std::string line = head;
    bool first = true;
    for (const std::string& item : items) {
        if (!first && line.size() + item.size() + 1 > kListLine + head.size()) {
            session.SendLine(line);
            line = head;
            first = true;
        }
        if (!first)
            line.push_back(separator);
        line += item;
        first = false;
    }
    if (!first)
        session.SendLine(line);
}

void SimServer::HandleDataLine(ClientSession& session, const std::string& line) {
    // Until login succeeds, every line goes to DataLogin and nothing is recorded in seen_lines_.
    if (!session.logged_in) {
        DataLogin(session, line);
        return;
    }
    // What clients sent, for "seen" on the control port; the oldest go past a bound.
    if (seen_lines_.size() >= kSeenLines)
        seen_lines_.pop_front();
    // Each entry is the letter "r" (lone CR) or "n", followed by at most 256 characters of the
    // line.
    seen_lines_.push_back((session.LineEndedByLoneCr() ? "r" : "n") + line.substr(0, 256));
    const ClientCommand cmd = ClassifyCommand(line);
    LogDebug(session.id(),
             std::string("<- ") + CommandName(cmd.kind) + ": " + Printable(line, 120));
    const ServerTexts& texts = accounts_.texts();
    switch (cmd.kind) {
    case CommandKind::KeepAliveProbe:
        // A probe "?" is answered with "!"; the client's own "!" and ASL get no answer.
        session.SendLine("!");
        break;
    case CommandKind::KeepAliveAnswer:
    case CommandKind::Asl:
        break;
    case CommandKind::Headlines:
        session.headlines = true;
        break;
    case CommandKind::SendMail:
        AnswerSendSmtp(session, cmd.args);
        break;
    case CommandKind::Echo:
        session.SendLine(TrimBlanks(cmd.args));
        break;
    case CommandKind::ExchangeList: {
        std::vector<std::string> items;
        for (const Exchange& m : universe_.markets)
            items.push_back(m.prefix + "=" + m.name);
        SendList(session, "EXLIST:", items);
        break;
    }
    case CommandKind::LatestVersion:
        session.SendLine("LATEST-VERSION:" + texts.latest_version);
        break;
    case CommandKind::Info:
    case CommandKind::QueryDs:
        // INFO and QUERYDS both answer with the info text, followed by an untagged SUBSET block
        // for every basket.
        session.SendLine("INFO:" + texts.info);
        SendBaskets(session);
        break;
    case CommandKind::Time: {
        const CivilTime t = UtcNow();
        session.SendLine("TIME:" + StampText(t.year, t.month, t.day, t.hour, t.minute, t.second));
        break;
    }
    case CommandKind::Marquee:
        session.SendLine("MARQUEE:" + texts.marquee);
        break;
    case CommandKind::ArchiveDepth:
        session.SendLine(
            "ARCEXTENSION: D=3653 H=365 I=" + std::to_string(history_limits_.tick_days) +
            " M=" + std::to_string(history_limits_.intraday_days));
        break;
    case CommandKind::NdgList:
        AnswerNdg(session);
        break;
    case CommandKind::DynaList:
        AnswerDynaList(session, TrimBlanks(cmd.args));
        break;
    case CommandKind::GetFile:
        AnswerFile(session, cmd.tag, cmd.args);
        break;
    case CommandKind::Subscription: {
        // Reparsed from the whole line because the parser needs the verb; a line without a verb is
        // ignored without logging.
        const auto change = ParseSubscription(line);
        if (change)
            ApplySubscription(session, *change);
        break;
    }
    case CommandKind::SortBegin:
    case CommandKind::SortCodes:
    case CommandKind::SortEnd:
        AnswerSort(session, cmd.kind, cmd.args);
        break;
    case CommandKind::Subset:
        AnswerSubset(session, cmd.tag, TrimBlanks(cmd.args));
        break;
    case CommandKind::Find:
        AnswerFind(session, cmd.tag, cmd.args);
        break;
    case CommandKind::InstrumentList:
        AnswerInstrumentList(session, TrimBlanks(cmd.args));
        break;
    case CommandKind::Sql:
        AnswerSql(session, cmd.tag, cmd.args);
        break;
    case CommandKind::HistoryBars:
    case CommandKind::HistoryTicks:
        AnswerHistory(session, cmd.kind == CommandKind::HistoryTicks, cmd.args);
        break;
    case CommandKind::HistoryClose:
        CloseHistory(session, cmd.args);
        break;
    case CommandKind::PutFile:
        TakeUpload(session, cmd.tag, cmd.args);
        break;
    case CommandKind::PortfolioAccounts:
    case CommandKind::PortfolioMovements:
    case CommandKind::AddPortfolioAccount:
    case CommandKind::AddPortfolioMovement:
    case CommandKind::DelPortfolioAccount:
    case CommandKind::DelPortfolioMovement:
        AnswerPortfolio(session, cmd.kind, cmd.args);
        break;
    case CommandKind::NotServed:
        LogDebug(session.id(), "not served here: " + Printable(line, 60));
        break;
    case CommandKind::Unknown:
        LogEvent(session.id(), "ignored line: " + Printable(line, 120));
        break;
    }
}

// book_count_ counts per instrument the sessions pushing it with book, and hot_count_ counts the
// sessions pushing it at all. hot_list_ holds each instrument whose hot_count_ is nonzero once,
// and hot_position_ gives its index there.
void SimServer::SetPush(ClientSession& session, std::size_t inst, std::uint8_t flag) {
    const std::uint8_t old = session.push[inst];
    session.push[inst] = flag;
    // Gains one when entering 2 and loses one when leaving 2: 1→2 gives +1, 2→0 gives −1 and 2→2
    // gives 0.
    book_count_[inst] += (flag == 2 ? 1 : 0) - (old == 2 ? 1 : 0);
    // Moves between 1 and 2, or 0 to 0, leave the hot set unchanged.
    if ((old == 0) == (flag == 0))
        return;
    if (flag != 0) {
        // The first session to push an instrument appends it to the list.
        if (hot_count_[inst]++ == 0) {
            hot_position_[inst] = hot_list_.size();
            hot_list_.push_back(inst);
        }
    } else if (--hot_count_[inst] == 0) {
        // Swap-remove in constant time: removing 4 from [4,7,9] gives [9,7] and sets hot_position_
        // of 9 to 0.
        const std::size_t pos = hot_position_[inst];
        const std::size_t moved = hot_list_.back();
        hot_list_[pos] = moved;
        hot_position_[moved] = pos;
        hot_list_.pop_back();
    }
}

void SimServer::Snapshot(ClientSession& session, std::size_t inst, bool book) {
    std::string record;
    // The snapshot goes through AddRecord, so it shares the current quote line with other records.
    market_->AppendSnapshot(record, inst, book);
    session.AddRecord(record);
}

void SimServer::ApplySubscription(ClientSession& session, const SubscriptionChange& change) {
    // X changes the pull set, while A and Y change the push set.
    const bool pull = change.verb == 'X';
    // The clear runs before every item wherever "-*" stood, so the items rebuild the set from
    // empty.
    if (change.clear_all) {
        for (std::size_t i = 0; i < universe_.instruments.size(); ++i) {
            // The pull set is zeroed directly; push entries go through SetPush so the counts stay
            // right.
            if (pull)
                session.pull[i] = 0;
            else if (session.push[i] != 0)
                SetPush(session, i, 0);
        }
    }
    std::size_t unknown = 0;
    for (const auto& item : change.items) {
        const int found = universe_.Find(item.code);
        if (found < 0) {
            ++unknown;
            continue;
        }
        const auto inst = static_cast<std::size_t>(found);
        if (pull) {
            // Removing from the pull set sends nothing; adding sends a snapshot.
            session.pull[inst] = item.add ? 1 : 0;
            if (item.add)
                Snapshot(session, inst, item.book);
        } else if (item.add) {
            SetPush(session, inst, item.book ? 2 : 1);
            // AS asks for the current values of what it adds; YS only re-states the set.
            if (change.verb == 'A')
                Snapshot(session, inst, item.book);
        } else {
            // Also harmless for codes not pushed, since SetPush from 0 to 0 changes nothing.
            SetPush(session, inst, 0);
        }
    }
    // Logs once per subscription line, not once per skipped code.
    if (unknown + change.rejected > 0)
        LogDebug(session.id(), "subscription: " + std::to_string(unknown) + " unknown and " +
                                   std::to_string(change.rejected) + " malformed codes skipped");
}

void SimServer::AnswerSql(ClientSession& session, std::string_view tag, std::string_view args) {
    // The tag prefixes every answer line, including errors, so the client can match replies to its
    // request.
    const std::string id(tag);
    const auto request = ParseSqlRequest(args);
    if (!request) {
        session.SendLine(id + "SQL-ERROR malformed request");
        return;
    }
    // The refuse_sql fault is checked after parsing, so a malformed request still gets the
    // malformed error.
    if (faults_.refuse_sql) {
        session.SendLine(id + "SQL-ERROR service not available");
        return;
    }
    // Only the database ANA is served, in any case.
    if (!EqualNoCase(request->database, "ANA")) {
        session.SendLine(id + "SQL-ERROR unknown database " + Printable(request->database, 32));
        return;
    }
    const auto query = Base64Decode(request->query_base64);
    if (!query) {
        session.SendLine(id + "SQL-ERROR query is not Base64");
        return;
    }
    // The decoded query bytes are read as CP1252 and converted to UTF-8 before they reach the
    // store.
    const SqlStore::Result result = store_->Query(Cp1252ToUtf8(*query));
    if (!result.ok) {
        LogEvent(session.id(), "SQL refused: " + result.error);
        session.SendLine(id + "SQL-ERROR " + Printable(result.error, 200));
        return;
    }
    const std::string packet = Base64Encode(WriteDataPacket(result.table));
    // Ceiling division: 8193 characters give 3 chunks, numbered from 1 on the SQL: lines.
    const std::size_t chunks = (packet.size() + kSqlChunk - 1) / kSqlChunk;
    session.SendLine(id + "SQL-BEGIN " + std::to_string(chunks));
    for (std::size_t i = 0; i < chunks; ++i)
        session.SendLine(id + "SQL:" + std::to_string(i + 1) + "|" +
                         packet.substr(i * kSqlChunk, kSqlChunk));
    session.SendLine(id + "SQL-END");
}

void SimServer::AnswerHistory(ClientSession& session, bool ticks, std::string_view args) {
    const auto request = ParseHistoryRequest(args);
    if (!request) {
        LogEvent(session.id(), "malformed history request ignored: " + Printable(args, 120));
        return;
    }
    ClientSession::HistoryJob job;
    job.handle = request->handle;
    // All blocks are built now; history_timer_ sends them later from the session's job queue.
    job.blocks = BuildHistoryBlocks(universe_, path_, *market_, ticks, *request, LocalNow(),
                                    history_limits_);
    session.history_jobs.push_back(std::move(job));
    // Started only when idle, so jobs from several requests share one timer.
    if (!history_timer_.isActive())
        history_timer_.start(0);
}

void SimServer::CloseHistory(ClientSession& session, std::string_view args) {
    const auto handle = ParseHistoryClose(args);
    if (!handle)
        return;
    // Removes every job with that handle, duplicates included; an unknown handle changes nothing.
    std::erase_if(session.history_jobs, [&](const auto& job) { return job.handle == *handle; });
}

void SimServer::AnswerFile(ClientSession& session, std::string_view tag, std::string_view args) {
    const auto request = ParseFileRequest(args);
    const std::string prefix(tag);
    if (!request) {
        session.SendLine(prefix + "FILE-ERROR malformed request");
        return;
    }
    const std::string name(request->name);
    // Tagged requests go to AnswerObject with the url; only untagged ones read files.
    if (!tag.empty()) {
        AnswerObject(session, prefix, name, request->url);
        return;
    }
    std::string content;
    bool found = false;
    // Names rejected by IsSafeName are never looked up and get the not-found answer.
    if (IsSafeName(name)) {
        QFile file(QDir(QString::fromStdString(options_.data_dir))
                       .filePath(QStringLiteral("files/") + QString::fromStdString(name)));
        if (file.open(QIODevice::ReadOnly)) {
            // Reads at most 16 MiB, so a larger file is served truncated.
            const QByteArray bytes = file.read(16 * 1024 * 1024);
            content.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            found = true;
        }
        // The built-in text is used only when no file opens on disk.
        if (!found) {
            content = BuiltInFile(name);
            found = !content.empty();
        }
    }
    if (!found) {
        session.SendLine("FILE-ERROR " + Printable(name, 100) + "|not found");
        return;
    }
    // An empty file on disk gives "FILE-BEGIN name|0" and "FILE-END name|0" with no FILE: lines
    // between them.
    const std::size_t chunks = (content.size() + kFileChunk - 1) / kFileChunk;
    session.SendLine("FILE-BEGIN " + name + "|" + std::to_string(chunks));
    for (std::size_t i = 0; i < chunks; ++i)
        session.SendLine(
            "FILE:" + name + "|" + std::to_string(i + 1) + "|" +
            Base64Encode(std::string_view(content).substr(i * kFileChunk, kFileChunk)));
    session.SendLine("FILE-END " + name + "|" + std::to_string(chunks));
}

void SimServer::SendBaskets(ClientSession& session) {
    for (const Basket& b : universe_.baskets)
        AnswerSubset(session, {}, b.name);
}

void SimServer::AnswerSubset(ClientSession& session, std::string_view tag,
                             std::string_view basket) {
    const std::string prefix(tag);
    const std::string name(basket);
    // BEGIN and END echo the requested spelling and are sent even when no basket matches. The
    // SUBSET: lines carry the basket's stored name.
    session.SendLine(prefix + "SUBSET-BEGIN " + name);
    for (const Basket& b : universe_.baskets) {
        if (!EqualNoCase(b.name, basket))
            continue;
        std::vector<std::string> items;
        for (const std::size_t inst : b.members)
            items.push_back(EntryOf(inst));
        SendList(session, prefix + "SUBSET:" + b.name + ":", items);
    }
    session.SendLine(prefix + "SUBSET-END " + name);
}

void SimServer::AnswerFind(ClientSession& session, std::string_view tag, std::string_view args) {
    // The criterion's grammar is shared with the web role's auto-selection page.
    const FindRequest request = ParseFindRequest(args);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < universe_.instruments.size(); ++i)
        if (MatchesCriterion(universe_, universe_.instruments[i], request.criterion))
            found.push_back(i);
    // Order comes from the column's catalogue entry; see SortedBy.
    found = SortedBy(std::move(found), request.column);
    const std::string prefix(tag);
    session.SendLine(prefix + "ILIST-BEGIN");
    std::vector<std::string> items;
    for (const std::size_t inst : found)
        items.push_back(EntryOf(inst));
    // The head echoes the criterion and the column.
    SendList(session,
             prefix + "ILIST:" + std::string(request.criterion) + ":" +
                 std::to_string(request.column) + ":",
             items);
    session.SendLine(prefix + "ILIST-END");
}

void SimServer::AnswerInstrumentList(ClientSession& session, std::string_view node) {
    if (faults_.ilist_silent)
        return; // a tree request left unanswered
    // A node such as "11" has one field and lists groups, while "11|ABC" lists that market's
    // instruments in group ABC.
    const std::vector<std::string_view> parts = SplitFields(node, '|');
    const std::string code(node);
    // Groups of the list "GruppoMerc" are listed only when at least one instrument of this market
    // uses them.
    if (parts.size() == 1) {
        // A market: its groups.
        session.SendLine("IGROUP-BEGIN " + code);
        std::vector<std::string> groups;
        for (std::size_t m = 0; m < universe_.markets.size(); ++m) {
            if (universe_.markets[m].prefix != node)
                continue;
            for (const NamedCode& g : universe_.groups) {
                if (g.list != "GruppoMerc")
                    continue;
                // Scans every instrument for each group, so the cost grows as groups times
                // instruments.
                const bool used = std::any_of(
                    universe_.instruments.begin(), universe_.instruments.end(),
                    [&](const Instrument& in) { return in.market == m && in.group == g.code; });
                if (used)
                    groups.push_back(g.code + "|" + g.name);
            }
        }
        // With no groups, only the BEGIN and END lines are sent.
        if (!groups.empty())
            SendList(session, "IGROUP:" + code + "|", groups);
        session.SendLine("IGROUP-END " + code);
        return;
    }
    session.SendLine("ILIST-BEGIN " + code);
    std::vector<std::string> items;
    if (parts.size() >= 2) {
        // Market and group are compared after trimming blanks; fields after the second are
        // ignored.
        const std::string_view market = TrimBlanks(parts[0]);
        const std::string_view group = TrimBlanks(parts[1]);
        for (std::size_t i = 0; i < universe_.instruments.size(); ++i) {
            const Instrument& in = universe_.instruments[i];
            if (universe_.markets[in.market].prefix == market && in.group == group)
                items.push_back(EntryOf(i));
        }
    }
    // With no matches, SendList sends nothing, so ILIST-BEGIN is followed directly by ILIST-END.
    SendList(session, "ILIST:" + code + ":", items);
    session.SendLine("ILIST-END " + code);
}

std::vector<std::size_t> SimServer::SortedBy(std::vector<std::size_t> insts, int column) const {
    // The column indexes catalogue_; an index out of range, negative included, falls back to
    // CO_CODICE, which sorts by code.
    const std::string ident = column >= 0 && static_cast<std::size_t>(column) < catalogue_.size()
                                  ? catalogue_[static_cast<std::size_t>(column)]
                                  : std::string("CO_CODICE");
    // Identifiers not handled here give 0 for every instrument, which leaves the order to the text
    // key.
    auto number = [&](std::size_t i) -> double {
        const LiveQuote& q = market_->quote(i);
        if (ident == "CO_PREZZO")
            return q.last;
        if (ident == "CO_VAR")
            return q.prev_close > 0 ? q.last / q.prev_close - 1 : 0;
        if (ident == "CO_QTATOT")
            return static_cast<double>(q.total_volume);
        if (ident == "CO_APERT")
            return q.open;
        if (ident == "CO_PREC")
            return q.prev_close;
        if (ident == "CO_MIN")
            return q.low;
        if (ident == "CO_MAX")
            return q.high;
        // Best bid and best ask are taken from book level 0.
        if (ident == "CO_ACQ")
            return q.bids[0].price;
        if (ident == "CO_VEN")
            return q.asks[0].price;
        if (ident == "CO_CONTRATTI")
            return static_cast<double>(q.trades);
        if (ident == "CO_CONTROVAL")
            return q.turnover;
        return 0;
    };
    // Text key: the upper-cased name for CO_DESCRIZ, the ISIN for CO_ISIN, otherwise the code.
    auto text = [&](std::size_t i) -> std::string {
        const Instrument& in = universe_.instruments[i];
        if (ident == "CO_DESCRIZ")
            return UpperText(in.name);
        if (ident == "CO_ISIN")
            return in.isin;
        return in.code;
    };
    // Ascending by number, with ties broken by text; being stable, fully equal keys keep their
    // input order. Both keys are recomputed at each comparison.
    std::stable_sort(insts.begin(), insts.end(), [&](std::size_t a, std::size_t b) {
        const double na = number(a), nb = number(b);
        if (na != nb)
            return na < nb;
        return text(a) < text(b);
    });
    return insts;
}

void SimServer::AnswerSort(ClientSession& session, CommandKind kind, std::string_view args) {
    const auto request = ParseSortRequest(args);
    if (!request) {
        LogEvent(session.id(), "malformed sort line ignored");
        return;
    }
    // SORT-BEGIN only stores the table and column and empties the codes; it gets no answer.
    if (kind == CommandKind::SortBegin) {
        session.sort_table = std::string(request->table);
        session.sort_column = request->column;
        session.sort_codes.clear();
        return;
    }
    // Lines for a table other than the stored one, compared without case, are ignored.
    if (!EqualNoCase(session.sort_table, request->table))
        return;
    if (kind == CommandKind::SortCodes) {
        // A line that would take the total past 100000 codes is dropped whole; codes taken earlier
        // stay.
        if (session.sort_codes.size() + request->codes.size() > 100000)
            return;
        for (const std::string_view code : request->codes)
            session.sort_codes.emplace_back(code);
        return;
    }
    // Known codes in the column's order, unknown ones after them in the order given.
    std::vector<std::size_t> positions(session.sort_codes.size());
    // known holds each instrument once, in first-seen order, and rows_of lists every row where
    // that instrument's code appeared.
    std::vector<std::size_t> known, unknown;
    std::map<std::size_t, std::vector<std::size_t>> rows_of; // instrument -> row positions
    for (std::size_t row = 0; row < session.sort_codes.size(); ++row) {
        const int inst = universe_.Find(session.sort_codes[row]);
        if (inst < 0) {
            unknown.push_back(row);
        } else {
            // Duplicates sort once and keep all their rows together. Codes [B, ?, A, B] give known
            // [B, A], rows 0 and 3 for B, row 2 for A, and unknown [1]. If A sorts first, the
            // answer is 2, 0, 3, 1.
            if (rows_of[static_cast<std::size_t>(inst)].empty())
                known.push_back(static_cast<std::size_t>(inst));
            rows_of[static_cast<std::size_t>(inst)].push_back(row);
        }
    }
    // The answer lists 0-based row numbers of the codes as sent, not codes.
    std::vector<std::string> order;
    for (const std::size_t inst : SortedBy(known, session.sort_column))
        for (const std::size_t row : rows_of[inst])
            order.push_back(std::to_string(row));
    for (const std::size_t row : unknown)
        order.push_back(std::to_string(row));
    const std::string head = session.sort_table + "|" + std::to_string(session.sort_column);
    session.SendLine("SORT-BEGIN " + head);
    SendList(session, "SORT:" + head + "|", order);
    session.SendLine("SORT-END " + head);
    // Clearing the state means stray SORT lines after the end no longer match the table.
    session.sort_table.clear();
    session.sort_codes.clear();
}

void SimServer::AnswerDynaList(ClientSession& session, std::string_view name) {
    const std::string list(name);
    session.SendLine("DYNALIST-BEGIN " + list);
    // Only EMITTENTI_SD has content; any other name gets an empty BEGIN/END block.
    if (EqualNoCase(name, "EMITTENTI_SD")) {
        std::vector<std::string> items;
        for (const auto& [code, issuer] : universe_.issuers) {
            std::string clean = issuer;
            std::replace(clean.begin(), clean.end(), '|', '/');
            items.push_back(code + "=" + clean);
        }
        SendList(session, "DYNALIST:" + list + ":", items);
    }
    session.SendLine("DYNALIST-END " + list);
}

void SimServer::AnswerNdg(ClientSession& session) {
    session.SendLine("NDG-BEGIN");
    std::vector<std::string> items;
    for (const Instrument& in : universe_.instruments)
        if (!in.ndg.empty() && universe_.markets[in.market].prefix == "11")
            items.push_back(in.symbol + "=" + in.ndg);
    SendList(session, "NDG:", items);
    session.SendLine("NDG-END");
}

} // namespace velq::sim
