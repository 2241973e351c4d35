/*
 * Parses user-data request URLs, rebuilds uploads sent as numbered base64 lines, and keeps each
 * owner's named objects in a SQLite table keyed by owner, type and key. UserObjects must be opened
 * before any other call. Every query goes through a SqliteStatement, so a failed prepare shows up
 * as an empty result or a false return rather than as an error message.
 */
#include "user_objects.h"

#include "base/ascii.h"
#include "base/base64.h"
#include "base/crc.h"
#include "base/numbers.h"
#include "sqlite_statement.h"

#include <sqlite3.h>

namespace velq::sim {

std::optional<UserDataUrl> ParseUserDataUrl(std::string_view url) {
    // The command is the text between "/UserData/" (10 characters) and ".ashx", 1 to 32 characters
    // long: ".../UserData/Save.ashx?objType=grid&objKey=main" yields command "Save", type "grid"
    // and key "main".
    const std::size_t at = url.find("/UserData/");
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = url.substr(at + 10);
    const std::size_t dot = rest.find(".ashx");
    if (dot == std::string_view::npos || dot == 0 || dot > 32)
        return std::nullopt;
    UserDataUrl out;
    out.command = std::string(rest.substr(0, dot));
    const std::size_t q = rest.find('?', dot);
    std::string_view query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
    // Pairs without '=' are skipped, unknown names are ignored, and a repeated name keeps its last
    // value; one value that fails to decode rejects the whole URL.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view name = pair.substr(0, eq);
        const auto value = PercentDecode(pair.substr(eq + 1));
        if (!value)
            return std::nullopt;
        if (name == "objType")
            out.type = *value;
        else if (name == "objKey")
            out.key = *value;
        else if (name == "newObjKey")
            out.new_key = *value;
    }
    return out;
}

PutFileAssembler::State PutFileAssembler::Fail(std::string why) {
    error_ = std::move(why);
    return State::Failed;
}

// Expects "PUTFILE-BEGIN name|count", then "PUTFILE:name|i|base64" for i = 1..count, then
// "PUTFILE-END name|count|url". Any other line, including "PUTFILE-ERROR", fails.
PutFileAssembler::State PutFileAssembler::Feed(std::string_view line) {
    if (StartsWith(line, "PUTFILE-BEGIN ")) {
        const std::string_view rest = line.substr(14);
        const std::size_t bar = rest.rfind('|');
        const auto n =
            bar == std::string_view::npos ? std::nullopt : ParseInt(rest.substr(bar + 1));
        // A second BEGIN fails. count may not exceed the chunks needed for kMaxBytes at 2048 bytes
        // each, plus one. The name is everything before the last '|'.
        if (begun_ || !n || *n < 0 || static_cast<std::size_t>(*n) > kMaxBytes / 2048 + 1)
            return Fail("bad begin");
        begun_ = true;
        name_ = std::string(rest.substr(0, bar));
        expected_ = *n;
        return State::Running;
    }
    if (StartsWith(line, "PUTFILE:")) {
        const std::string_view rest = line.substr(8);
        const std::size_t a = rest.find('|');
        const std::size_t b = a == std::string_view::npos ? a : rest.find('|', a + 1);
        if (!begun_ || b == std::string_view::npos || rest.substr(0, a) != name_)
            return Fail("chunk of another upload");
        const auto index = ParseInt(rest.substr(a + 1, b - a - 1));
        // Chunks must arrive strictly in order from 1, each decoding to at most 2048 bytes, with
        // the running total within kMaxBytes.
        if (!index || *index != received_ + 1 || *index > expected_)
            return Fail("chunk out of order");
        const auto bytes = Base64Decode(rest.substr(b + 1));
        if (!bytes || bytes->size() > 2048 || content_.size() + bytes->size() > kMaxBytes)
            return Fail("bad chunk");
        content_ += *bytes;
        received_ = *index;
        return State::Running;
    }
    if (StartsWith(line, "PUTFILE-END ")) {
        const std::string_view rest = line.substr(12);
        const std::size_t a = rest.find('|');
        const std::size_t b = a == std::string_view::npos ? a : rest.find('|', a + 1);
        if (!begun_ || b == std::string_view::npos || rest.substr(0, a) != name_)
            return Fail("end of another upload");
        const auto n = ParseInt(rest.substr(a + 1, b - a - 1));
        // Completes only when END repeats the declared count and every chunk has arrived; the url
        // is the text after the second '|'.
        if (!n || *n != expected_ || received_ != expected_)
            return Fail("chunk count differs");
        url_ = std::string(rest.substr(b + 1));
        return State::Complete;
    }
    if (StartsWith(line, "PUTFILE-ERROR "))
        return Fail("client error: " + std::string(line.substr(14)));
    return Fail("not an upload line");
}

UserObjects::~UserObjects() {
    if (db_ != nullptr)
        sqlite3_close(db_);
}

bool UserObjects::Open(const std::filesystem::path& file, std::string* error) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db_,
                     "create table if not exists objects(owner text, type text, key text, "
                     "content blob, primary key(owner, type, key))",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A handle usually exists even when opening fails, so SQLite's own message is used when it
        // can be.
        if (error)
            *error = db_ ? sqlite3_errmsg(db_) : "sqlite";
        return false;
    }
    return true;
}

std::vector<std::string> UserObjects::List(const std::string& owner, const std::string& type) {
    std::vector<std::string> out;
    // Keys come back in insertion (rowid) order; an unknown owner or type gives an empty list.
    SqliteStatement s(db_, "select key from objects where owner=? and type=? order by rowid");
    s.Bind(owner).Bind(type);
    while (s.Row())
        out.push_back(s.Text(0));
    return out;
}

std::optional<std::string> UserObjects::Get(const std::string& owner, const std::string& type,
                                            const std::string& key) {
    SqliteStatement s(db_, "select content from objects where owner=? and type=? and key=?");
    s.Bind(owner).Bind(type).Bind(key);
    if (!s.Row())
        return std::nullopt;
    return s.Text(0);
}

bool UserObjects::Set(const std::string& owner, const std::string& type, const std::string& key,
                      const std::string& content) {
    // An existing (owner, type, key) row is updated in place and keeps its rowid, so List order
    // stays the same; content is bound as a blob so arbitrary bytes are stored.
    SqliteStatement s(db_, "insert into objects(owner,type,key,content) values(?,?,?,?) "
                           "on conflict(owner,type,key) do update set content=excluded.content");
    s.Bind(owner).Bind(type).Bind(key).BindBlob(content);
    return s.Done();
}

bool UserObjects::Delete(const std::string& owner, const std::string& type,
                         const std::string& key) {
    SqliteStatement s(db_, "delete from objects where owner=? and type=? and key=?");
    s.Bind(owner).Bind(type).Bind(key);
    // False both when the statement fails and when no row matched.
    return s.Done() && sqlite3_changes(db_) > 0;
}

bool UserObjects::Rename(const std::string& owner, const std::string& type, const std::string& from,
                         const std::string& to) {
    // Refuses when the source is missing or the target already exists, so nothing is overwritten;
    // the checks and the update run as separate statements.
    if (!Get(owner, type, from) || Get(owner, type, to))
        return false;
    SqliteStatement s(db_, "update objects set key=? where owner=? and type=? and key=?");
    s.Bind(to).Bind(owner).Bind(type).Bind(from);
    return s.Done();
}

std::vector<std::string> UserObjects::Describe(const std::string& owner) {
    std::vector<std::string> out;
    SqliteStatement s(db_,
                      "select type, key, content from objects where owner=? order by type, key");
    s.Bind(owner);
    while (s.Row()) {
        const std::string content = s.Text(2);
        // Each line reads "type/key:checksum", where the checksum is the complement of Crc32Raw
        // over the content, in decimal; lines are sorted by type, then key.
        out.push_back(s.Text(0) + "/" + s.Text(1) + ":" + std::to_string(~Crc32Raw(content)));
    }
    return out;
}

} // namespace velq::sim
