#pragma once
// The object store in service mode: tables and scenarios kept by the service's web-data server,
// read and written through a cache folder ("web-cache" of the user's folder). Lists and objects
// are fetched when not cached; what is written is uploaded and counts as stored only once a
// read-back confirms it, until then it stays in the upload journal and is sent again at the
// next login. An object whose fetch got no answer is unavailable (neither written nor
// published) until a later fetch, or a late answer, brings it.
#include "scenarios/object_store.h"
#include "scenarios/upload_journal.h"
#include "service/object_requests.h"

#include <QObject>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace velq {

class TDispatcher;

class ServiceObjectStore final : public QObject, public ObjectStore {
    Q_OBJECT
public:
    struct Link {
        TDispatcher* dispatcher = nullptr;
        FetchObject::Sender send;   // a line to the service, ended by a lone CR
        // The web-data URL of a command and its parameters.
        std::function<std::string(std::string_view command, std::string_view parameters)> url;
        std::function<void(const std::string& kind, const std::string& text)> log;
        std::function<void(const std::string& text)> status;
        int deadline_ms = FetchObject::kDeadlineMs;
        int linger_ms = FetchObject::kLingerMs;
    };

    ServiceObjectStore(std::filesystem::path user_dir, std::filesystem::path prog_dir, Link link,
                       QObject* parent = nullptr);
    ~ServiceObjectStore() override;

    void Lista(ObjectKind kind, ListDone done) override;
    void Percorso(ObjectKind kind, const std::string& name, PathDone done) override;
    std::optional<std::filesystem::path> PercorsoLocale(ObjectKind kind,
                                                        const std::string& name) override;
    bool Pubblica(ObjectKind kind, const std::string& name) override;
    bool Elimina(ObjectKind kind, const std::string& name) override;
    bool Rinomina(ObjectKind kind, const std::string& from, const std::string& to) override;
    std::vector<std::string> PreparaCartelleUtente(bool restore) override;
    bool ServiceMode() const override { return true; }
    void SessionOnline() override;

    const std::filesystem::path& Cache() const { return cache_; }
    const UploadJournal& Journal() const { return journal_; }

signals:
    // A read-back confirmed an upload (or found it missing).
    void uploadChecked(bool confirmed);

private:
    using FetchDone = std::function<void(const FetchResult&)>;
    void Fetch(const char* prefix, const std::string& relative, std::string_view command,
               const std::string& params, bool blank, FetchDone done, FetchDone late = {});
    std::string Params(ObjectKind kind, const std::string& name) const;
    void Send(const JournalEntry& entry);
    void Confirm(const JournalEntry& entry, std::string sent);
    void ConfirmByList(const JournalEntry& entry);
    void Transfer(ObjectKind kind);
    void Log(const std::string& text) const;

    std::filesystem::path user_dir_, prog_dir_, cache_;
    Link link_;
    UploadJournal journal_;
    std::set<std::pair<ObjectKind, std::string>> unavailable_;
    std::map<std::pair<ObjectKind, std::string>, std::vector<PathDone>> fetching_;
    std::map<ObjectKind, std::vector<ListDone>> listing_;
    int verify_counter_ = 0;
    bool login_pending_ = false; // journal and transfer wait for the data connection
};

} // namespace velq
