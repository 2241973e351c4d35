#pragma once
// Requests for objects kept on the service's web-data server, over the line connection.
// FetchObject is a request object: its whole tag, its dispatcher subscription, a 12 s deadline
// and a callback run once. A fetch that gave up keeps listening for its tag for 60 s more, so a
// late answer still fills the cache, and then releases itself. StoreObject sends an upload.
#include "service/file_receiver.h"

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velq {

class TDispatcher;

struct FetchResult {
    bool ok = false;        // the file was written
    bool timed_out = false; // no answer within the deadline (a late one may still land)
    bool server_error = false; // the service answered FILE-ERROR (it has no such object)
    std::filesystem::path path;
    std::string error;
};

class FetchObject final : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<void(const std::string& line)>; // sends with a lone CR
    using Done = std::function<void(const FetchResult&)>;
    using Log = std::function<void(const std::string& text)>;   // refusals, under GETFILE
    static constexpr int kDeadlineMs = 12000;
    static constexpr int kLingerMs = 60000;

    // `base`: the user's folder, under which the answer is written at the asked path.
    FetchObject(TDispatcher& dispatcher, Sender sender, std::filesystem::path base, Log log,
                QObject* parent);
    ~FetchObject() override;

    // Sends tag + ["" or " "] + "GETFILE " + relative + "|" + url. `relative` is a path below
    // the base written with backslashes ("\web-cache\x.scx"). The object deletes itself once it
    // stops listening (answer, error, or the end of the lingering time).
    void Start(std::string_view prefix, std::string relative, std::string_view url,
               bool blank_before_getfile, Done done, int deadline_ms = kDeadlineMs,
               int linger_ms = kLingerMs);

    const std::string& Tag() const { return tag_; }
    bool Listening() const { return subscription_ != 0; }

signals:
    // The late answer of a fetch that had given up arrived and was written (or refused).
    void lateAnswer(const FetchResult& result);

private:
    void OnLine(std::string_view line, bool& handled);
    void Report(FetchResult result);
    void StopListening();

    TDispatcher& dispatcher_;
    Sender sender_;
    std::filesystem::path base_;
    Log log_;
    Done done_;
    std::string tag_;
    std::unique_ptr<TFileRx> rx_;
    QTimer deadline_, linger_;
    int subscription_ = 0;
    bool reported_ = false;
};

// Sends an upload of `name` (a name fit for the line). With `content_file`: its bytes, or
// false when it does not exist (nothing sent) or cannot be read (a PUTFILE-ERROR is sent).
// Without: BEGIN and END with no chunk (delete, rename). `error` says why on false.
bool StoreObject(const FetchObject::Sender& send, std::string_view prefix, std::string_view name,
                 std::string_view url, const std::filesystem::path* content_file,
                 std::string* error);

} // namespace velq
