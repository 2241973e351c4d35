/*
 * Runs the simulated market and its network front. An access server checks logins and hands out
 * one-use tokens. A data server turns a token into a session that receives market records.
 * Optional roles add a control port for test commands and web pages. Start must run first: it
 * opens the three stores, reads the field catalogue and builds the market before listening. Timers
 * then drive the rest: MarketTick every 5 ms spends a record budget on hot instruments,
 * Housekeeping runs each second, HistoryTick paces history blocks, HeadlineTick posts headlines.
 * Sessions stay in sessions_ from Accept until OnClosed.
 */
#include "sim_server.h"

#include "search_site.h"
#include "base/ascii.h"

#include "log.h"
#include "wire_format.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>

namespace velq::sim {

namespace {

// A token issued at login must reach the data port within a minute; older ones are refused there
// and purged at the next login.
constexpr qint64 kTokenLifetimeMs = 60000;
// At R records per second each 5 ms tick owes R times 0.005, e.g. 1000/s gives 5 records a tick.
constexpr int kMarketTickMs = 5;

// Yields 32 uppercase hex characters, eight from each of four 64-bit system draws, taken from the
// nibbles at shifts 0, 8, ..., 56.
std::string NewToken() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        const quint64 v = QRandomGenerator::system()->generate64();
        for (int k = 0; k < 16; k += 2)
            token.push_back(kHex[(v >> (4 * k)) & 0xF]);
    }
    return token;
}

// Binds loopback only; on failure it fills *error with the role, port and Qt's reason, deletes the
// server and returns null, so callers only need to stop.
QTcpServer* Listen(QObject* parent, int port, std::string* error, const char* what) {
    auto* server = new QTcpServer(parent);
    if (!server->listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        if (error)
            *error = std::string("cannot listen for the ") + what +
                     " on 127.0.0.1:" + std::to_string(port) + ": " +
                     server->errorString().toStdString();
        delete server;
        return nullptr;
    }
    return server;
}

} // namespace

// Universe and price path both come from the seed, and the per-instrument counters are sized to
// the universe; nothing starts here. The history timer gets its interval in HistoryTick and the
// headline timer in Start.
SimServer::SimServer(SimOptions options, AccountBook accounts, QObject* parent)
    : QObject(parent), options_(std::move(options)), accounts_(std::move(accounts)),
      faults_(options_.faults), universe_(BuildUniverse(options_.seed)),
      path_(universe_, options_.seed), hot_count_(universe_.instruments.size(), 0),
      book_count_(universe_.instruments.size(), 0), hot_position_(universe_.instruments.size(), 0),
      rate_(options_.rate) {
    clock_.start();
    market_timer_.setTimerType(Qt::PreciseTimer);
    market_timer_.setInterval(kMarketTickMs);
    connect(&market_timer_, &QTimer::timeout, this, [this] { MarketTick(); });
    housekeeping_timer_.setInterval(1000);
    connect(&housekeeping_timer_, &QTimer::timeout, this, [this] { Housekeeping(); });
    history_timer_.setTimerType(Qt::PreciseTimer);
    connect(&history_timer_, &QTimer::timeout, this, [this] { HistoryTick(); });
    connect(&headline_timer_, &QTimer::timeout, this, [this] { HeadlineTick(); });
}

SimServer::~SimServer() {
    if (web_)
        SetMarketPages({}); // they read this server's market
    // Sessions are children of this object and are destroyed after this body; dropping their
    // closed handlers keeps them from calling OnClosed on a server being torn down.
    for (ClientSession* s : sessions_)
        s->SetClosedHandler(nullptr);
}

// Order matters: the stores, demo portfolios and catalogue come before the market, and the market
// before any listener, since sessions and web pages read it. Each store failure returns false with
// the data directory in the message.
bool SimServer::Start(std::string* error) {
    std::string why;
    store_ = SqlStore::Open(options_.data_dir, universe_, options_.seed, &why);
    if (!store_) {
        if (error)
            *error = "lookup store in " + options_.data_dir + ": " + why;
        return false;
    }
    objects_ = std::make_unique<UserObjects>();
    if (!objects_->Open(std::filesystem::path(options_.data_dir) / "userdata.sqlite", &why)) {
        if (error)
            *error = "user data in " + options_.data_dir + ": " + why;
        return false;
    }
    portfolio_ = std::make_unique<PortfolioStore>();
    if (!portfolio_->Open(std::filesystem::path(options_.data_dir) / "portfolio.sqlite", &why)) {
        if (error)
            *error = "portfolios in " + options_.data_dir + ": " + why;
        return false;
    }
    // Accounts flagged with _Portfolio=1 seed a demo portfolio under their upper-cased domain; two
    // such accounts in one domain seed it twice.
    for (const Account& a : accounts_.accounts())
        for (const auto& [name, value] : a.params)
            if (name == "_Portfolio" && value == "1")
                SeedDemoPortfolio(ToUpperAscii(a.domain));
    const auto columns = store_->Query("select fld_ident from fielddefs order by id");
    // A missing or NULL fld_ident becomes an empty string, so each catalogue position still
    // matches its fielddefs row in id order.
    for (const auto& row : columns.table.rows)
        catalogue_.push_back(row.empty() || !row[0] ? std::string() : *row[0]);
    market_ = std::make_unique<Market>(universe_, path_, options_.seed, LocalNow());

    access_server_ = Listen(this, options_.access_port, error, "access server");
    if (!access_server_)
        return false;
    data_server_ = Listen(this, options_.data_port, error, "data server");
    if (!data_server_)
        return false;
    // A negative port leaves the role off; the port accessors then report -1 for control and
    // ReadyLine omits it.
    if (options_.control_port >= 0) {
        control_server_ = Listen(this, options_.control_port, error, "control port");
        if (!control_server_)
            return false;
        connect(control_server_, &QTcpServer::newConnection, this,
                [this] { Accept(control_server_, ClientSession::Role::Control); });
    }
    if (options_.web_port >= 0) {
        web_ = std::make_unique<WebServer>(&faults_, &universe_, this);
        if (!web_->Listen(options_.web_port, error))
            return false;
        // An instrument counts as watched while its hot count is positive. The lambda holds this,
        // which is why the destructor clears the pages.
        SetMarketPages(SearchSitePages(universe_, *market_, faults_, [this](std::size_t inst) {
            return inst < hot_count_.size() && hot_count_[inst] > 0;
        }));
    }
    connect(access_server_, &QTcpServer::newConnection, this,
            [this] { Accept(access_server_, ClientSession::Role::Access); });
    connect(data_server_, &QTcpServer::newConnection, this,
            [this] { Accept(data_server_, ClientSession::Role::Data); });
    // Resets the baseline so the first MarketTick does not count start-up time as elapsed.
    last_tick_ms_ = clock_.elapsed();
    market_timer_.start();
    housekeeping_timer_.start();
    // Headlines run only with a positive interval, given in seconds and converted to milliseconds
    // here.
    if (options_.headline_every_s > 0)
        headline_timer_.start(options_.headline_every_s * 1000);
    LogEvent(-1, "seed " + std::to_string(options_.seed) + ", " +
                     std::to_string(universe_.instruments.size()) + " instruments, rate " +
                     FormatRate(rate_) + " records/s, lines " + LineModeName(options_.lines) +
                     ", store " + store_->file().string());
    return true;
}

// Rounds half away from zero, e.g. 2.5 gives "3" and 0.4 gives "0".
std::string SimServer::FormatRate(double rate) {
    return std::to_string(static_cast<long long>(std::llround(rate)));
}

// Access and data report 0 before Start binds them.
int SimServer::access_port() const {
    return access_server_ ? access_server_->serverPort() : 0;
}
int SimServer::data_port() const {
    return data_server_ ? data_server_->serverPort() : 0;
}
int SimServer::control_port() const {
    return control_server_ ? control_server_->serverPort() : -1;
}

// E.g. "velqsim ready access=A data=D", with control= and web= added only for roles that were
// started.
std::string SimServer::ReadyLine() const {
    std::string line = "velqsim ready access=" + std::to_string(access_port()) +
                       " data=" + std::to_string(data_port());
    if (control_server_)
        line += " control=" + std::to_string(control_port());
    if (web_)
        line += " web=" + std::to_string(web_->Port());
    return line;
}

// A negative rate is clamped to 0, which halts MarketTick; clearing the carried fraction makes the
// new rate start from nothing.
void SimServer::SetRate(double records_per_second) {
    rate_ = std::max(0.0, records_per_second);
    due_records_ = 0;
}

// Kept in options so sessions accepted later start with it too.
void SimServer::SetLineMode(LineMode mode) {
    options_.lines = mode;
    for (ClientSession* s : sessions_)
        s->SetLineMode(mode);
}

// Drains every pending connection per signal; ids increase per session. Data sessions get zeroed
// push and pull flags per instrument. Control sessions start authorised only when no secret is
// set.
void SimServer::Accept(QTcpServer* server, ClientSession::Role role) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto* session =
            new ClientSession(socket, role, next_session_id_++, faults_, counters_, this);
        session->SetLineMode(options_.lines);
        session->SetClosedHandler([this](ClientSession& s) { OnClosed(s); });
        switch (role) {
        case ClientSession::Role::Access:
            session->SetLineHandler(
                [this](ClientSession& s, const std::string& l) { HandleAccessLine(s, l); });
            break;
        case ClientSession::Role::Data:
            session->SetLineHandler(
                [this](ClientSession& s, const std::string& l) { HandleDataLine(s, l); });
            session->push.assign(universe_.instruments.size(), 0);
            session->pull.assign(universe_.instruments.size(), 0);
            break;
        case ClientSession::Role::Control:
            session->control_authorised = options_.control_secret.empty();
            session->SetLineHandler(
                [this](ClientSession& s, const std::string& l) { HandleControlLine(s, l); });
            break;
        }
        sessions_.push_back(session);
        LogDebug(session->id(), role == ClientSession::Role::Access ? "access connection"
                                : role == ClientSession::Role::Data ? "data connection"
                                                                    : "control connection");
    }
}

// A session not in the list is ignored, so a second close does nothing. Clearing each push flag
// through SetPush lowers the shared hot and book counts. Deletion is deferred because this may run
// inside the session's own callback.
void SimServer::OnClosed(ClientSession& session) {
    const auto it = std::find(sessions_.begin(), sessions_.end(), &session);
    if (it == sessions_.end())
        return;
    sessions_.erase(it);
    if (session.role() == ClientSession::Role::Data)
        for (std::size_t i = 0; i < session.push.size(); ++i)
            if (session.push[i] != 0)
                SetPush(session, i, 0);
    LogDebug(session.id(), "connection closed");
    session.SetLineHandler(nullptr);
    session.deleteLater();
}

// Checks run in order: line format, the refuse_access fault, account and password (or
// refuse_login), then expiry; each failure replies but leaves the connection open.
void SimServer::HandleAccessLine(ClientSession& session, const std::string& line) {
    if (session.logged_in) {
        LogDebug(session.id(), "access server: line after the login ignored");
        return;
    }
    const auto login = ParseAccessLogin(line);
    if (!login) {
        LogEvent(session.id(), "access server: not a login line: " + MaskedLoginLine(line));
        session.SendLine("invalid login");
        return;
    }
    if (faults_.refuse_access) {
        session.SendLine("not available");
        return;
    }
    const Account* account = accounts_.Find(login->user, login->domain);
    if (faults_.refuse_login || !account ||
        !AccountBook::PasswordMatches(*account, login->password)) {
        LogEvent(session.id(), "access server: refused " + MaskedLoginLine(line));
        session.SendLine("invalid login");
        return;
    }
    if (account->expired) {
        session.SendLine("User account has expired");
        return;
    }
    // Forget tokens nobody came to use.
    const qint64 now = clock_.elapsed();
    // A token expiring exactly now survives (strict less-than).
    std::erase_if(tokens_, [now](const auto& entry) { return entry.second.expires_ms < now; });
    const std::string token = NewToken();
    tokens_[token] = {account, now + kTokenLifetimeMs};
    std::string params;
    // Params are joined as "name=value" with '|'. With no_banner, _Ticker and _Banner are dropped.
    // Only the first "{web}" in a value is replaced by the web base.
    for (const auto& [name, value] : account->params) {
        if (faults_.no_banner && (name == "_Ticker" || name == "_Banner"))
            continue;
        std::string text = value;
        if (const std::size_t at = text.find("{web}"); at != std::string::npos) {
            if (!web_)
                continue; // no web role: the page has nowhere to come from
            text.replace(at, 5, web_->Base());
        }
        if (!params.empty())
            params.push_back('|');
        params += name + "=" + text;
    }
    session.logged_in = true;
    session.account = account;
    session.SendLine("welcome 127.0.0.1:" + std::to_string(data_port()) + " [" + params + "] " +
                     token);
    if (accounts_.texts().version_behind_welcome)
        session.SendLine("LATEST-VERSION:" + accounts_.texts().latest_version);
    LogEvent(session.id(), "access server: welcome " + MaskedLoginLine(line));
}

void SimServer::DataLogin(ClientSession& session, const std::string& line) {
    const auto token = ParseDataLogin(line);
    const auto it = token ? tokens_.find(std::string(*token)) : tokens_.end();
    // An expired token is erased as well, so a refused token can never be retried; the session is
    // closed after the reply.
    if (faults_.refuse_data || it == tokens_.end() || it->second.expires_ms < clock_.elapsed()) {
        if (it != tokens_.end())
            tokens_.erase(it);
        LogEvent(session.id(), "data server: token refused");
        session.SendLine("access denied");
        session.Close();
        return;
    }
    session.account = it->second.account;
    tokens_.erase(it); // one use only
    session.logged_in = true;
    session.SendLine("welcome");
    LogEvent(session.id(),
             "data server: " + session.account->user + "@" + session.account->domain + " online");
}

// With rate 1000 and 5 ms elapsed, 5 records are due. After a 2 s stall 2000 would be due, but the
// cap keeps 101 (100 + 1). The whole part is spent and the fraction carries. With no hot
// instrument or zero rate the credit is dropped so it cannot build up.
void SimServer::MarketTick() {
    const qint64 now_ms = clock_.elapsed();
    const double elapsed = static_cast<double>(now_ms - last_tick_ms_) / 1000.0;
    last_tick_ms_ = now_ms;
    if (hot_list_.empty() || rate_ <= 0) {
        due_records_ = 0;
        return;
    }
    due_records_ += rate_ * elapsed;
    // After a stall, catch up at most a tenth of a second.
    due_records_ = std::min(due_records_, rate_ * 0.1 + 1);
    const auto count = static_cast<long long>(due_records_);
    if (count <= 0)
        return;
    due_records_ -= static_cast<double>(count);

    // Only logged-in, open, uncongested data sessions receive; a congested one misses this tick's
    // records.
    std::vector<ClientSession*> receivers;
    for (ClientSession* s : sessions_)
        if (s->role() == ClientSession::Role::Data && s->logged_in && s->open() && !s->Congested())
            receivers.push_back(s);
    const CivilTime now = LocalNow();
    MarketEvent event;
    // The rate counts records that reach someone: an event nobody hears (a deep book change
    // without book subscribers) does not count.
    for (long long n = 0, attempts = 0; n < count && attempts < 2 * count; ++attempts) {
        const std::size_t inst = market_->Pick(hot_list_);
        market_->Step(inst, now, event, book_count_[inst] > 0);
        bool delivered = false;
        for (ClientSession* s : receivers) {
            // Flag 2 takes the book record, flag 1 the plain record, other values nothing.
            const std::uint8_t flag = s->push[inst];
            if (flag == 2 && !event.book.empty()) {
                s->AddRecord(event.book);
                delivered = true;
            } else if (flag == 1 && !event.plain.empty()) {
                s->AddRecord(event.plain);
                delivered = true;
            }
        }
        n += delivered || receivers.empty() ? 1 : 0;
    }
    // Records are queued first and committed once per session per tick.
    for (ClientSession* s : receivers)
        s->Commit();
}

void SimServer::Housekeeping() {
    // Iterates a copy because a session's housekeeping may close it, and OnClosed then erases it
    // from sessions_.
    const std::vector<ClientSession*> snapshot = sessions_;
    for (ClientSession* s : snapshot)
        s->Housekeeping(options_.keepalive_ms,
                        s->role() == ClientSession::Role::Control ? 0 : options_.idle_timeout_ms);
}

// One block of each session's front job is sent per tick, round robin. The timer stops when no job
// is left, otherwise it takes the current history_pace_ms, so a changed pace applies from the next
// tick.
void SimServer::HistoryTick() {
    bool pending = false;
    for (ClientSession* s : sessions_) {
        if (s->history_jobs.empty() || !s->open())
            continue;
        auto& job = s->history_jobs.front();
        s->SendBlock(job.blocks[job.next]);
        ++job.next;
        if (job.next >= job.blocks.size())
            s->history_jobs.pop_front();
        s->Commit();
        pending = pending || !s->history_jobs.empty();
    }
    if (!pending)
        history_timer_.stop();
    else
        history_timer_.setInterval(faults_.history_pace_ms);
}

// The verb runs up to the first space and the trimmed rest is the argument. An unauthorised
// session may only send "auth <secret>"; anything else gets an error and is closed.
void SimServer::HandleControlLine(ClientSession& session, const std::string& line) {
    const std::string_view text = TrimBlanks(line);
    const std::size_t blank = text.find(' ');
    const std::string_view verb = text.substr(0, blank);
    const std::string_view arg =
        blank == std::string_view::npos ? std::string_view{} : TrimBlanks(text.substr(blank + 1));
    if (!session.control_authorised) {
        if (verb == "auth" && arg == options_.control_secret) {
            session.control_authorised = true;
            session.SendLine("OK");
        } else {
            session.SendLine("ERR not authorised");
            session.Close();
        }
        return;
    }
    std::string why;
    if (verb == "fault") {
        if (ApplyFault(faults_, arg, &why)) {
            LogEvent(-1, "fault " + std::string(arg));
            session.SendLine("OK " + DescribeFaults(faults_));
        } else {
            session.SendLine("ERR " + why);
        }
    } else if (verb == "faults") {
        session.SendLine("OK " + DescribeFaults(faults_));
    } else if (verb == "rate") {
        // A value stod cannot parse stays -1 and is refused; "1e3" gives 1000; "nan" parses but
        // fails the finite check.
        double rate = -1;
        const std::string value(arg);
        try {
            rate = std::stod(value);
        } catch (...) {
        }
        if (rate < 0 || rate > 5e6 || !std::isfinite(rate)) {
            session.SendLine("ERR rate takes records per second, 0..5000000");
        } else {
            SetRate(rate);
            session.SendLine("OK rate=" + FormatRate(rate_));
        }
    } else if (verb == "lines") {
        const auto mode = LineModeFromName(arg);
        if (!mode) {
            session.SendLine("ERR lines takes plain, hash, at or mixed");
        } else {
            SetLineMode(*mode);
            session.SendLine(std::string("OK lines=") + LineModeName(*mode));
        }
    } else if (verb == "stats") {
        // Counts only logged-in data sessions; the record, line and byte counters are totals since
        // start.
        int data = 0;
        for (ClientSession* s : sessions_)
            data += s->role() == ClientSession::Role::Data && s->logged_in ? 1 : 0;
        session.SendLine("OK sessions=" + std::to_string(data) +
                         " records=" + std::to_string(counters_.records) +
                         " lines=" + std::to_string(counters_.lines) +
                         " bytes=" + std::to_string(counters_.bytes) +
                         " hot=" + std::to_string(hot_list_.size()));
    } else if (verb == "reset" || verb == "drop") {
        // A copy is iterated because Close can remove sessions; control sessions, the caller among
        // them, are spared.
        const std::vector<ClientSession*> snapshot = sessions_;
        int n = 0;
        for (ClientSession* s : snapshot) {
            if (s->role() == ClientSession::Role::Control)
                continue;
            ++n;
            if (verb == "reset")
                s->Reset();
            else
                s->Close();
        }
        session.SendLine("OK " + std::string(verb) + " " + std::to_string(n));
    } else if (verb == "resend-activeset") {
        for (ClientSession* s : sessions_)
            if (s->role() == ClientSession::Role::Data && s->logged_in) {
                s->SendLine("RESEND-CURRENT-ACTIVESET");
                s->Commit();
            }
        session.SendLine("OK");
    } else if (verb == "trade") {
        session.SendLine(ControlTrade(arg));
    } else if (verb == "headline") {
        session.SendLine(ControlHeadline(arg));
    } else if (verb == "mails") {
        session.SendLine(ControlMails());
    } else if (verb == "portfolio") {
        session.SendLine(ControlPortfolio(arg));
    } else if (verb == "seen" || verb == "seen-cr" || verb == "seen-crlf") {
        // Client lines (after login) that begin with the prefix, since the start; "seen-cr"
        // only those ended by a lone CR, "seen-crlf" the others.
        std::size_t n = 0;
        // Each seen line starts with a one-character marker ('r' for a lone CR), so the prefix is
        // compared from index 1; an empty prefix counts every line of the chosen kind.
        for (const std::string& seen : seen_lines_)
            if (seen.compare(1, arg.size(), arg) == 0 &&
                (verb == "seen" || (seen[0] == 'r') == (verb == "seen-cr")))
                ++n;
        session.SendLine("OK " + std::to_string(n));
    } else if (verb == "objects" || verb == "plant") {
        ObjectControl(session, verb, arg);
    } else if (verb == "help") {
        session.SendLine(
            "OK fault NAME[=VALUE] | faults | rate N | lines MODE | stats | reset | drop | "
            "resend-activeset | trade CODE PRICE [QTY] | headline CODE [TITLE] | mails | "
            "objects USER | plant USER KIND NAME | portfolio DOMAIN | seen[-cr|-crlf] PREFIX");
    } else {
        session.SendLine("ERR unknown command");
    }
}

} // namespace velq::sim
