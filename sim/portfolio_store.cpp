/*
 * Keeps each domain's portfolio accounts and movements in an SQLite file that Open opens once,
 * creating the accounts, movements and seeded tables when they are missing. Every other method
 * works on db_ through SqliteStatement with bound parameters. A change reports its outcome as an
 * Italian refusal text or as nullopt. Duplicates are found by inserting with "insert or ignore"
 * and then reading sqlite3_changes, so the primary keys decide what counts as the same account or
 * movement. Changes with several steps, deleting an account with its movements and seeding a demo
 * portfolio, run inside "begin immediate" transactions and roll back when any step fails.
 */
#include "portfolio_store.h"

#include "base/crc.h"
#include "sqlite_statement.h"

#include <sqlite3.h>

namespace velq::sim {

// sqlite3_open_v2 can leave a handle in db_ even when it fails, so the handle is closed whenever
// one is set.
PortfolioStore::~PortfolioStore() {
    if (db_ != nullptr)
        sqlite3_close(db_);
}

// Runs SQL that takes no parameters and returns no rows, as used for the schema and for
// transaction control; it reports only success or failure.
bool PortfolioStore::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The three tables are created in order and the chain stops at the first failure. The accounts key
// is (domain, name) and the movements key is (domain, account, number), so a movement's number is
// unique only within its account.
bool PortfolioStore::Open(const std::filesystem::path& file, std::string* error) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        !Exec("create table if not exists accounts(domain text not null, name text not null, "
              "commission real not null, primary key(domain, name))") ||
        !Exec("create table if not exists movements(domain text not null, account text not null, "
              "number integer not null, id text not null, date text not null, type text not null, "
              "code text not null, price real not null, quantity real not null, "
              "description blob not null, commission real not null, "
              "primary key(domain, account, number))") ||
        !Exec("create table if not exists seeded(domain text primary key)")) {
        if (error)
            *error = db_ ? sqlite3_errmsg(db_) : "sqlite";
        return false;
    }
    return true;
}

std::vector<PortfolioAccount> PortfolioStore::Accounts(const std::string& domain) {
    std::vector<PortfolioAccount> out;
    // Names are stored upper-cased, so ordering by name gives the same order clients see.
    SqliteStatement s(db_, "select name, commission from accounts where domain=? order by name");
    s.Bind(domain);
    while (s.Row())
        out.push_back({s.Text(0), s.Real(1)});
    return out;
}

std::vector<PortfolioMovement> PortfolioStore::Movements(const std::string& domain) {
    std::vector<PortfolioMovement> out;
    // Dates are stored as "yyyymmdd" text, so ordering by date as text is chronological within
    // each account.
    SqliteStatement s(db_,
                      "select number, id, date, type, code, price, quantity, description, account, "
                      "commission from movements where domain=? order by account, date, number");
    s.Bind(domain);
    while (s.Row()) {
        PortfolioMovement m;
        m.number = s.Int(0);
        m.id = s.Text(1);
        m.date = s.Text(2);
        const std::string type = s.Text(3);
        // A stored empty type reads back as '?' instead of indexing past the end.
        m.type = type.empty() ? '?' : type[0];
        m.code = s.Text(4);
        m.price = s.Real(5);
        m.quantity = s.Real(6);
        m.description = s.Text(7);
        m.account = s.Text(8);
        m.commission = s.Real(9);
        out.push_back(std::move(m));
    }
    return out;
}

std::optional<std::string> PortfolioStore::AddAccount(const std::string& domain,
                                                      const PortfolioAccount& a) {
    // Names are kept upper-cased, so the key compares them without regard to case.
    SqliteStatement s(db_,
                      "insert or ignore into accounts(domain, name, commission) values(?,?,?)");
    s.Bind(domain).Bind(a.name).Bind(a.commission);
    if (!s.Done())
        return std::string("archivio non disponibile");
    // With "insert or ignore", a clash on (domain, name) is not an error. Zero changed rows is how
    // the duplicate shows, for example when "CASH" is added twice.
    if (sqlite3_changes(db_) == 0)
        return "il conto \"" + a.name + "\" esiste gi\xE0";
    return std::nullopt;
}

std::optional<std::string> PortfolioStore::DeleteAccount(const std::string& domain,
                                                         const std::string& name) {
    // "begin immediate" takes the write lock first, so no other connection can write between the
    // two deletes.
    if (!Exec("begin immediate"))
        return std::string("archivio non disponibile");
    SqliteStatement a(db_, "delete from accounts where domain=? and name=?");
    a.Bind(domain).Bind(name);
    // Zero changed rows means there is no such account. The transaction is rolled back before the
    // refusal, so no transaction stays open.
    if (!a.Done() || sqlite3_changes(db_) == 0) {
        Exec("rollback");
        return "il conto \"" + name + "\" non esiste";
    }
    SqliteStatement m(db_, "delete from movements where domain=? and account=?");
    m.Bind(domain).Bind(name);
    // The account's movements are deleted in the same transaction. A failure here or at commit
    // also undoes the account delete.
    if (!m.Done() || !Exec("commit")) {
        Exec("rollback");
        return std::string("archivio non disponibile");
    }
    return std::nullopt;
}

std::optional<std::string> PortfolioStore::AddMovement(const std::string& domain,
                                                       const PortfolioMovement& m) {
    // The account must already exist; has.Row() is false when the select finds nothing.
    SqliteStatement has(db_, "select 1 from accounts where domain=? and name=?");
    has.Bind(domain).Bind(m.account);
    if (!has.Row())
        return "il conto \"" + m.account + "\" non esiste";
    SqliteStatement s(db_,
                      "insert or ignore into movements(domain, account, number, id, date, type, "
                      "code, price, quantity, description, commission) "
                      "values(?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(domain)
        .Bind(m.account)
        .Bind(m.number)
        .Bind(m.id)
        .Bind(m.date)
        .Bind(std::string(1, m.type))
        .Bind(m.code)
        .Bind(m.price)
        .Bind(m.quantity)
        .Bind(m.description)
        .Bind(m.commission);
    if (!s.Done())
        return std::string("archivio non disponibile");
    // Duplicate detection rests on the (domain, account, number) key. The ids "007" and "7" both
    // parse to number 7, so the second one is refused as already existing in that account.
    if (sqlite3_changes(db_) == 0)
        return "il movimento " + m.id + " esiste gi\xE0";
    return std::nullopt;
}

std::optional<std::string> PortfolioStore::DeleteMovement(const std::string& domain,
                                                          const std::string& account,
                                                          std::int64_t number) {
    // Movements are deleted by number, not by id text, so "007" and "7" name the same movement.
    SqliteStatement s(db_, "delete from movements where domain=? and account=? and number=?");
    s.Bind(domain).Bind(account).Bind(number);
    if (!s.Done())
        return std::string("archivio non disponibile");
    if (sqlite3_changes(db_) == 0)
        return "il movimento non esiste";
    return std::nullopt;
}

bool PortfolioStore::SeedOnce(const std::string& domain, const PortfolioAccount& account,
                              const std::vector<PortfolioMovement>& movements) {
    // The seeded row survives the user emptying the portfolio, and that row is what keeps the demo
    // from coming back.
    SqliteStatement seen(db_, "select 1 from seeded where domain=?");
    seen.Bind(domain);
    if (seen.Row())
        return false;
    // The mark, the account and every movement go into one transaction. If any step fails,
    // including AddAccount refusing an account that already exists, everything rolls back and the
    // domain stays unmarked, so a later call tries again.
    if (!Exec("begin immediate"))
        return false;
    SqliteStatement mark(db_, "insert into seeded(domain) values(?)");
    mark.Bind(domain);
    // AddAccount and AddMovement signal success with nullopt, hence the negation. Once ok is
    // false, the && skips the remaining movements.
    bool ok = mark.Done() && !AddAccount(domain, account);
    for (const PortfolioMovement& m : movements)
        ok = ok && !AddMovement(domain, m);
    if (!ok || !Exec("commit")) {
        Exec("rollback");
        return false;
    }
    return true;
}

// Lists the records as the same text that clients receive, one per line, so two domains with
// identical contents get the same crc.
std::string PortfolioStore::Describe(const std::string& domain) {
    std::string text;
    const auto accounts = Accounts(domain);
    const auto movements = Movements(domain);
    for (const auto& a : accounts)
        text += AccountRecordText(a) + "\n";
    for (const auto& m : movements)
        text += MovementRecordText(m) + "\n";
    return "accounts=" + std::to_string(accounts.size()) +
           " movements=" + std::to_string(movements.size()) +
           " crc=" + std::to_string(~Crc32Raw(text));
}

} // namespace velq::sim
