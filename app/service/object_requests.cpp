/*
 * FetchObject sends one tagged GETFILE and listens on the dispatcher for lines with its tag. It
 * feeds them to a TFileRx that writes the answer below base_, and reports once through done_. When
 * the deadline fires first, linger_ keeps the subscription open so a late answer is still written
 * and announced through lateAnswer. Every way of stopping ends in deleteLater. StoreObject checks
 * the name, builds all upload lines and only then sends them.
 */
#include "service/object_requests.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/request_tag.h"
#include "service/dispatcher.h"
#include "service/web_data.h"

#include <QPointer>
#include <system_error>

namespace velq {

FetchObject::FetchObject(TDispatcher& dispatcher, Sender sender, std::filesystem::path base,
                         Log log, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), sender_(std::move(sender)), base_(std::move(base)),
      log_(std::move(log)) {
    // Both timers fire once: the deadline reports a timeout and the lingering end stops listening.
    deadline_.setSingleShot(true);
    linger_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        FetchResult r;
        r.timed_out = true;
        r.error = "nessuna risposta";
        Report(std::move(r));
    });
    connect(&linger_, &QTimer::timeout, this, [this] { StopListening(); });
}

FetchObject::~FetchObject() {
    if (subscription_ != 0)
        dispatcher_.Unsubscribe(subscription_);
}

void FetchObject::Start(std::string_view prefix, std::string relative, std::string_view url,
                        bool blank_before_getfile, Done done, int deadline_ms, int linger_ms) {
    done_ = std::move(done);
    tag_ = NewRequestTag(prefix, TagNamePart(relative));
    rx_ = std::make_unique<TFileRx>(base_, relative);
    linger_.setInterval(linger_ms);
    // The subscription is made before the GETFILE goes out, so an answer cannot come before the
    // object listens.
    subscription_ = dispatcher_.Subscribe(
        "FetchObject", [this](int, std::string_view line, bool& handled, int) { OnLine(line, handled); });
    deadline_.start(deadline_ms);
    sender_(tag_ + (blank_before_getfile ? " " : "") + "GETFILE " + relative + "|" +
            std::string(url));
}

void FetchObject::OnLine(std::string_view line, bool& handled) {
    const auto tagged = SplitTag(line);
    // Lines of other requests are left unhandled for later subscribers. A call after StopListening
    // finds subscription_ at 0 and is ignored.
    if (subscription_ == 0 || !tagged || !EqualsNoCase(tagged->tag, tag_))
        return;
    // A line carrying this tag is claimed even when it does not parse as a file line.
    handled = true;
    const auto file_line = ParseFileLine(tagged->rest);
    if (!file_line)
        return;
    const auto ended = rx_->Feed(*file_line);
    if (!ended)
        return;
    if (!ended->ok && log_)
        log_(ended->error);
    // A restarted transfer is still running: only a written file or a final failure ends it.
    if (!ended->ok && rx_->Pending() > 0)
        return;
    FetchResult r;
    r.ok = ended->ok;
    r.server_error = ended->server_error;
    r.path = ended->path;
    r.error = ended->error;
    // late is true when a timeout was already reported. done_ is then empty and Report does
    // nothing, so the result goes out only through lateAnswer.
    const bool late = reported_;
    QPointer<FetchObject> self(this);
    StopListening(); // before the callback, which may destroy the requester and this with it
    Report(r);
    // The QPointer is null if the callback deleted this object, so the signal is emitted only on a
    // live object.
    if (self && late)
        emit lateAnswer(r);
}

void FetchObject::Report(FetchResult result) {
    // The deadline stops on every call, so an answer also cancels the pending timeout.
    deadline_.stop();
    if (reported_)
        return;
    reported_ = true;
    // Only a timeout starts lingering; a report from an answer comes from OnLine, which has
    // already stopped listening.
    if (result.timed_out)
        linger_.start();
    // done_ is moved out before the call, so it runs at most once and is already empty if the
    // callback re-enters.
    if (auto done = std::move(done_))
        done(result);
}

void FetchObject::StopListening() {
    linger_.stop();
    if (subscription_ != 0) {
        dispatcher_.Unsubscribe(subscription_);
        subscription_ = 0;
    }
    deleteLater();
}

bool StoreObject(const FetchObject::Sender& send, std::string_view prefix, std::string_view name,
                 std::string_view url, const std::filesystem::path* content_file,
                 std::string* error) {
    // A refused name sends nothing and only fills error.
    if (!IsWireSafeName(name)) {
        if (error)
            *error = "nome non valido: " + std::string(name);
        return false;
    }
    const std::string tag = NewRequestTag(prefix, TagNamePart(name));
    std::vector<std::string> lines;
    if (content_file != nullptr) {
        std::error_code ec;
        // A missing file sends nothing. An unreadable one sends an error line under the same tag,
        // and error gets the reason.
        if (!std::filesystem::exists(*content_file, ec)) {
            if (error)
                *error = "file mancante: " + content_file->string();
            return false;
        }
        std::string content, why;
        if (!ReadWholeFile(*content_file, content, &why)) {
            send(PutFileErrorLine(tag, name, why));
            if (error)
                *error = why;
            return false;
        }
        lines = PutFileLines(tag, name, content, url);
    } else {
        lines = PutCommandLines(tag, name, url);
    }
    // Every line is built before the first goes out: an upload is never cut half-way here.
    for (const std::string& line : lines)
        send(line);
    return true;
}

} // namespace velq
