/*
 * Implements ObjectStore against the service, with the web-cache folder standing between the
 * program and the server. On a miss, reads fetch through FetchObject, and simultaneous requests
 * for the same list or object share one fetch through listing_ and fetching_. Writes add a
 * JournalEntry and Send it; Confirm or ConfirmByList then reads the object or list back into a
 * numbered file under "verify" and drop the entry only when the read-back matches. unavailable_
 * holds objects whose fetch timed out, and PercorsoLocale refuses them. PreparaCartelleUtente
 * prunes the cache and arms login_pending_, so that SessionOnline resends the journal and
 * transfers local files once.
 */
#include "scenarios/service_object_store.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "scenarios/scenario_files.h"
#include "service/web_data.h"

#include <QPointer>
#include <algorithm>
#include <system_error>

namespace velq {
namespace fs = std::filesystem;

namespace {

// Three service command prefixes per kind: one for the list, one for reading an object and one for
// storing it.
struct Prefixes {
    const char* list;
    const char* get;
    const char* set;
};
Prefixes PrefixesOf(ObjectKind kind) {
    return kind == ObjectKind::Scenario ? Prefixes{"GSCI", "GSCE", "SSCE"}
                                        : Prefixes{"GTBE", "GTBA", "STBA"};
}
// Deletes and renames of both kinds share the scenarios' prefixes, as the service expects.
constexpr const char* kDeletePrefix = "CSCE";
constexpr const char* kRenamePrefix = "RSCE";

// Only appends the kind's extension; callers check IsWireSafeName first.
std::string FileName(ObjectKind kind, const std::string& name) {
    return name + Info(kind).extension;
}

// One name per line, trimmed, with blank lines skipped. Names failing IsWireSafeName go to
// `refused`, and exact (case-sensitive) duplicates are dropped. An unreadable file gives an empty
// list, and the read error is discarded.
std::vector<std::string> ReadList(const fs::path& file, std::vector<std::string>& refused) {
    std::vector<std::string> names;
    std::string text, error;
    if (!ReadWholeFile(file, text, &error))
        return names;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // When no newline follows, end stays npos, and substr(at, npos) takes the rest of the
        // text.
        const std::string_view line =
            Trim(std::string_view(text).substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.empty())
            continue;
        if (!IsWireSafeName(line)) {
            refused.emplace_back(line);
            continue;
        }
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return n == line; }))
            names.emplace_back(line);
    }
    return names;
}

} // namespace

// journal_ is built from cache_, which works only because cache_ is declared before journal_ in
// the class. Reordering those members would read an unconstructed path.
ServiceObjectStore::ServiceObjectStore(fs::path user_dir, fs::path prog_dir, Link link,
                                       QObject* parent)
    : QObject(parent), user_dir_(std::move(user_dir)), prog_dir_(std::move(prog_dir)),
      cache_(user_dir_ / "web-cache"), link_(std::move(link)),
      journal_(cache_ / "upload-journal.txt") {
    journal_.Load();
}

ServiceObjectStore::~ServiceObjectStore() = default;

void ServiceObjectStore::Log(const std::string& text) const {
    if (link_.log)
        link_.log("GETFILE", text);
}

std::string ServiceObjectStore::Params(ObjectKind kind, const std::string& name) const {
    return std::string("&objType=") + Info(kind).obj_type + "&objKey=" + UrlEncodeName(name);
}

void ServiceObjectStore::Fetch(const char* prefix, const std::string& relative,
                               std::string_view command, const std::string& params, bool blank,
                               FetchDone done, FetchDone late) {
    // The FetchObject is parented to this store, so Qt deletes it together with the store.
    // lateAnswer is connected only when a handler is given.
    auto* fetch = new FetchObject(*link_.dispatcher, link_.send, user_dir_,
                                  [this](const std::string& t) { Log(t); }, this);
    if (late)
        connect(fetch, &FetchObject::lateAnswer, this, std::move(late));
    fetch->Start(prefix, relative, link_.url(command, params), blank, std::move(done),
                 link_.deadline_ms, link_.linger_ms);
}

// ---- reading -------------------------------------------------------------------------------

void ServiceObjectStore::Lista(ObjectKind kind, ListDone done) {
    // A cached list answers at once, on the caller's stack. Otherwise the first caller starts the
    // fetch, and any later caller only queues while that fetch is in flight.
    const fs::path list = cache_ / Info(kind).list_file;
    // The list file is read again on every answer. Pending uploads add names the list lacks, and
    // pending deletes remove names; renames are not applied here. Tables are sorted
    // case-insensitively, for example {"b","A"} becomes {"A","b"}, while scenarios keep the list's
    // order.
    auto answer = [this, kind, list](const ListDone& d) {
        std::vector<std::string> refused;
        std::vector<std::string> names = ReadList(list, refused);
        for (const std::string& r : refused)
            Log("nome rifiutato nell'elenco: " + r);
        // What the service has not confirmed yet is still the user's.
        for (const JournalEntry& e : journal_.Entries()) {
            if (e.kind != kind)
                continue;
            if (e.op == JournalEntry::Op::Set &&
                std::find(names.begin(), names.end(), e.name) == names.end())
                names.push_back(e.name);
            if (e.op == JournalEntry::Op::Delete)
                std::erase(names, e.name);
        }
        if (kind == ObjectKind::Table)
            std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                return ToLowerAscii(a) < ToLowerAscii(b);
            });
        d(std::move(names));
    };
    std::error_code ec;
    if (fs::exists(list, ec)) {
        answer(done);
        return;
    }
    auto& waiting = listing_[kind];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1)
        return;
    Fetch(PrefixesOf(kind).list, std::string("\\web-cache\\") + Info(kind).list_file, "GetList",
          std::string("&objType=") + Info(kind).obj_type, false,
          [this, kind, answer](const FetchResult&) {
              std::vector<ListDone> all;
              // The queue is swapped out before any callback runs, so a callback that calls Lista
              // again starts a new fetch instead of joining a finished one.
              all.swap(listing_[kind]);
              for (const ListDone& d : all)
                  answer(d);
          });
}

void ServiceObjectStore::Percorso(ObjectKind kind, const std::string& name, PathDone done) {
    // A name that fails IsWireSafeName gets nullopt without any fetch.
    if (!IsWireSafeName(name)) {
        done(std::nullopt);
        return;
    }
    const fs::path path = cache_ / FileName(kind, name);
    std::error_code ec;
    if (fs::exists(path, ec)) {
        done(path);
        return;
    }
    const auto key = std::make_pair(kind, name);
    auto& waiting = fetching_[key];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1)
        return;
    Fetch(PrefixesOf(kind).get, "\\web-cache\\" + FileName(kind, name), "GetObject",
          Params(kind, name), kind == ObjectKind::Table, [this, key, path](const FetchResult& r) {
              // No answer: the service may hold a copy we have not seen, so the object must not
              // be written over. An answer, even "not stored", settles it.
              if (r.timed_out && !r.ok)
                  unavailable_.insert(key);
              else
                  unavailable_.erase(key);
              // The waiting list is taken out and its key erased before the callbacks run, so a
              // Percorso made from inside a callback starts its own fetch.
              std::vector<PathDone> all;
              all.swap(fetching_[key]);
              fetching_.erase(key);
              for (const PathDone& d : all)
                  d(r.ok ? std::optional<fs::path>(path) : std::nullopt);
          },
          // A late answer fills the cache and makes the object available again.
          [this, key](const FetchResult& r) {
              if (r.ok)
                  unavailable_.erase(key);
          });
}

// Returns where a written object should go and creates the cache folder. It does not require the
// file to exist, and it refuses names whose last fetch timed out.
std::optional<fs::path> ServiceObjectStore::PercorsoLocale(ObjectKind kind,
                                                          const std::string& name) {
    if (!IsWireSafeName(name) || unavailable_.count({kind, name}) != 0)
        return std::nullopt;
    std::error_code ec;
    fs::create_directories(cache_, ec);
    return cache_ / FileName(kind, name);
}

// ---- writing -------------------------------------------------------------------------------

bool ServiceObjectStore::Pubblica(ObjectKind kind, const std::string& name) {
    // Only an object already written into the cache can be published. Removing the cached list
    // makes the next Lista fetch it again, so the new name shows up.
    const auto path = PercorsoLocale(kind, name);
    std::error_code ec;
    if (!path || !fs::exists(*path, ec))
        return false;
    fs::remove(cache_ / Info(kind).list_file, ec);
    JournalEntry e;
    e.kind = kind;
    e.name = name;
    journal_.Add(e);
    Send(e);
    return true;
}

// The name's pending upload is removed first, so it is not sent after the delete. The call returns
// true for any valid name, even if nothing was cached.
bool ServiceObjectStore::Elimina(ObjectKind kind, const std::string& name) {
    if (!IsWireSafeName(name))
        return false;
    std::error_code ec;
    fs::remove(cache_ / Info(kind).list_file, ec);
    fs::remove(cache_ / FileName(kind, name), ec);
    JournalEntry set;
    set.kind = kind;
    set.name = name;
    journal_.Remove(set);
    JournalEntry e = set;
    e.op = JournalEntry::Op::Delete;
    journal_.Add(e);
    Send(e);
    return true;
}

// Tables may be renamed without a cached copy; scenarios may not. An existing target is accepted
// only when fs::equivalent finds it is the same file as the source.
bool ServiceObjectStore::Rinomina(ObjectKind kind, const std::string& from, const std::string& to) {
    if (!IsWireSafeName(from) || !IsWireSafeName(to))
        return false;
    std::error_code ec;
    fs::remove(cache_ / Info(kind).list_file, ec);
    const fs::path source = cache_ / FileName(kind, from);
    const fs::path target = cache_ / FileName(kind, to);
    const bool cached = fs::exists(source, ec);
    if (kind == ObjectKind::Scenario && !cached)
        return false; // a scenario is renamed only once it was fetched
    if (cached) {
        if (fs::exists(target, ec) && !fs::equivalent(source, target, ec))
            return false;
        fs::rename(source, target, ec);
        if (ec)
            return false;
    }
    // Unavailability follows the object to its new name.
    if (unavailable_.erase({kind, from}) != 0)
        unavailable_.insert({kind, to});
    JournalEntry e;
    e.op = JournalEntry::Op::Rename;
    e.kind = kind;
    e.name = from;
    e.new_name = to;
    journal_.Add(e);
    Send(e);
    return true;
}

// When a send fails, the entry stays in the journal and goes out again at the next login. For an
// upload, the content is read before storing so that Confirm can compare the read-back byte for
// byte.
void ServiceObjectStore::Send(const JournalEntry& e) {
    std::string error;
    if (e.op == JournalEntry::Op::Set) {
        const fs::path path = cache_ / FileName(e.kind, e.name);
        std::string content;
        if (!ReadWholeFile(path, content, &error) ||
            !StoreObject(link_.send, PrefixesOf(e.kind).set, e.name,
                         link_.url("SetObject", Params(e.kind, e.name)), &path, &error)) {
            Log("caricamento di " + e.name + " non inviato: " + error);
            return;
        }
        Confirm(e, std::move(content));
        return;
    }
    const bool renamed = e.op == JournalEntry::Op::Rename;
    // Example: renaming "a" to "b" sends "&objKey=a&newObjKey=b" (names URL-encoded) under the
    // rename prefix, keyed by "b".
    const std::string params =
        Params(e.kind, e.name) + (renamed ? "&newObjKey=" + UrlEncodeName(e.new_name) : "");
    if (!StoreObject(link_.send, renamed ? kRenamePrefix : kDeletePrefix,
                     renamed ? e.new_name : e.name,
                     link_.url(renamed ? "RenObject" : "DelObject", params), nullptr, &error)) {
        Log("richiesta per " + e.name + " non inviata: " + error);
        return;
    }
    ConfirmByList(e);
}

void ServiceObjectStore::Confirm(const JournalEntry& e, std::string sent) {
    // The counter gives each read-back its own file, so two checks of the same object never share
    // one. QPointer makes the callback do nothing once the store is gone.
    const std::string file = std::to_string(++verify_counter_) + "-" + FileName(e.kind, e.name);
    const fs::path copy = cache_ / "verify" / file;
    QPointer<ServiceObjectStore> self(this);
    Fetch(PrefixesOf(e.kind).get, "\\web-cache\\verify\\" + file, "GetObject",
          Params(e.kind, e.name), e.kind == ObjectKind::Table,
          [self, e, copy, sent = std::move(sent)](const FetchResult& r) {
              if (!self)
                  return;
              std::string back, error;
              // Counts as confirmed only if the fetch succeeded, the copy could be read, and it
              // equals the uploaded bytes exactly.
              const bool same = r.ok && ReadWholeFile(copy, back, &error) && back == sent;
              std::error_code ec;
              fs::remove(copy, ec);
              if (same) {
                  self->journal_.Remove(e);
                  if (!e.original.empty()) {
                      // The local original has reached the service: put aside, never deleted.
                      const fs::path original(e.original);
                      // Example: an original ".../scenari/x.scx" moves to
                      // user_dir/trasferiti/scenari/x.scx, the path Transfer compares against
                      // later.
                      const fs::path aside = self->user_dir_ / "trasferiti" /
                                             original.parent_path().filename() /
                                             original.filename();
                      fs::create_directories(aside.parent_path(), ec);
                      fs::rename(original, aside, ec);
                  }
              }
              emit self->uploadChecked(same);
          });
}

// Deletes and renames cannot be read back as objects, so the list is fetched instead. The entry is
// done when the old name is gone and, for a rename, the new name is present; a failed fetch leaves
// the entry pending.
void ServiceObjectStore::ConfirmByList(const JournalEntry& e) {
    const std::string file = std::to_string(++verify_counter_) + "-" + Info(e.kind).list_file;
    const fs::path copy = cache_ / "verify" / file;
    QPointer<ServiceObjectStore> self(this);
    Fetch(PrefixesOf(e.kind).list, "\\web-cache\\verify\\" + file, "GetList",
          std::string("&objType=") + Info(e.kind).obj_type, false,
          [self, e, copy](const FetchResult& r) {
              if (!self)
                  return;
              std::vector<std::string> refused;
              const std::vector<std::string> names = r.ok ? ReadList(copy, refused)
                                                          : std::vector<std::string>{};
              std::error_code ec;
              fs::remove(copy, ec);
              const auto has = [&](const std::string& n) {
                  return std::find(names.begin(), names.end(), n) != names.end();
              };
              const bool done = r.ok && !has(e.name) &&
                                (e.op != JournalEntry::Op::Rename || has(e.new_name));
              if (done)
                  self->journal_.Remove(e);
              emit self->uploadChecked(done);
          });
}

// ---- login ---------------------------------------------------------------------------------

void ServiceObjectStore::Transfer(ObjectKind kind) {
    const fs::path folder = user_dir_ / Info(kind).folder;
    std::error_code ec;
    bool announced = false;
    const std::string what = kind == ObjectKind::Scenario ? "scenari" : "tabelle";
    // Only regular files with the kind's extension (compared without case) are taken. A directory
    // error ends the scan quietly.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code fe;
        if (!it->is_regular_file(fe) || !EqualsNoCase(p.extension().string(), Info(kind).extension))
            continue;
        const std::string name = p.stem().string();
        if (!IsWireSafeName(name))
            continue;
        std::string content, sent_before, error;
        if (!ReadWholeFile(p, content, &error))
            continue;
        // A file identical to one already transferred (a factory copy seeded again) stays.
        if (ReadWholeFile(user_dir_ / "trasferiti" / Info(kind).folder / p.filename(), sent_before,
                          &error) &&
            sent_before == content)
            continue;
        // The status line is shown only when at least one file will actually be sent.
        if (!announced && link_.status) {
            link_.status("Trasferimento " + what + " in corso...");
            announced = true;
        }
        fs::create_directories(cache_, fe);
        // Copied, never moved: the original stays until the service has confirmed it.
        if (!WriteFileAtomically(cache_ / FileName(kind, name), content, &error)) {
            Log("trasferimento di " + name + " non riuscito: " + error);
            continue;
        }
        JournalEntry e;
        e.kind = kind;
        e.name = name;
        // The original path lets Confirm move the file into "trasferiti" once the service matches
        // it.
        e.original = p.string();
        journal_.Add(e);
        Send(e);
    }
    if (announced && link_.status)
        link_.status("Trasferimento " + what + " completato.");
}

// A missing cache folder marks the first login in this user folder. With restore, SeedFolder
// overwrites existing files.
std::vector<std::string> ServiceObjectStore::PreparaCartelleUtente(bool restore) {
    std::vector<std::string> messages;
    std::error_code ec;
    // The program's scenarios are copied only on a first login here or for a factory restore.
    if (restore || !fs::exists(cache_, ec)) {
        std::string error;
        SeedFolder(prog_dir_ / "scenari", user_dir_ / "scenari",
                   [](const fs::path& p) { return EqualsNoCase(p.extension().string(), ".scx"); },
                   restore, &error);
        if (!error.empty())
            messages.push_back("copia dei file di fabbrica: " + error);
    }
    for (const std::string& bad : CheckScenarioFolder(user_dir_ / "scenari"))
        messages.push_back("Il file " + bad + " non è un file di scenario valido");

    // The cache is emptied of what the service holds; unconfirmed copies stay to be sent again.
    fs::create_directories(cache_, ec);
    // The journal is reloaded from disk before pruning, so Holds sees what was saved.
    journal_.Load();
    fs::remove_all(cache_ / "verify", ec);
    for (fs::directory_iterator it(cache_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.filename() == "upload-journal.txt")
            continue;
        const std::string ext = p.extension().string();
        // Anything without a ".tbx" extension is treated as a scenario. Example: "x.tbx" is
        // checked as a Table, while "x.scx" and "notes.txt" are checked as Scenarios.
        const ObjectKind kind = EqualsNoCase(ext, ".tbx") ? ObjectKind::Table : ObjectKind::Scenario;
        if (journal_.Holds(kind, p.stem().string()))
            continue;
        std::error_code re;
        fs::remove(p, re);
    }
    // Timed-out marks are forgotten, since the cache has just been emptied and every object will
    // be fetched again.
    unavailable_.clear();
    login_pending_ = true;
    return messages;
}

void ServiceObjectStore::SessionOnline() {
    if (!login_pending_)
        return;
    login_pending_ = false;
    // The loop runs over a copy, so changes made to the journal while sending cannot disturb it.
    const std::vector<JournalEntry> pending = journal_.Entries();
    for (const JournalEntry& e : pending)
        Send(e);
    Transfer(ObjectKind::Table);
    Transfer(ObjectKind::Scenario);
}

} // namespace velq
