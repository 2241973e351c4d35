// The data server's stored user objects: tagged GETFILE of the user-data commands, PUTFILE
// uploads, and the control commands that show and plant objects.
#include "base/ascii.h"
#include "base/base64.h"
#include "log.h"
#include "sim_server.h"
#include "wire_format.h"

#include <QPointer>
#include <QTimer>

namespace velq::sim {

namespace {

// Content is sent in chunks of this many raw bytes, each one base64-encoded.
constexpr std::size_t kChunk = 2048;
// This caps the unfinished uploads kept per session. When it is reached, the entry at begin() is
// dropped to make room.
constexpr std::size_t kMaxUploads = 16;

// Produces a BEGIN line with the chunk count, one numbered FILE line per chunk, then an END line.
// For example, 5000 bytes give 3 chunks (2048, 2048 and 904 bytes), and empty content gives 0
// chunks, so only BEGIN and END are sent.
std::vector<std::string> FileLines(const std::string& tag, const std::string& name,
                                   const std::string& content) {
    const std::size_t chunks = (content.size() + kChunk - 1) / kChunk;
    std::vector<std::string> lines;
    lines.push_back(tag + "FILE-BEGIN " + name + "|" + std::to_string(chunks));
    for (std::size_t i = 0; i < chunks; ++i)
        lines.push_back(tag + "FILE:" + name + "|" + std::to_string(i + 1) + "|" +
                        Base64Encode(std::string_view(content).substr(i * kChunk, kChunk)));
    lines.push_back(tag + "FILE-END " + name + "|" + std::to_string(chunks));
    return lines;
}

// Both parts are lower-cased, so the same user written in any case maps to one owner.
std::string OwnerKey(std::string user, std::string domain) {
    return ToLowerAscii(user) + "@" + ToLowerAscii(domain);
}

} // namespace

std::string SimServer::OwnerOf(const ClientSession& session) {
    // Returns an empty owner when the session has no account. Callers treat that as not available.
    return session.account ? OwnerKey(session.account->user, session.account->domain) : "";
}

void SimServer::AnswerObject(ClientSession& session, const std::string& tag,
                             const std::string& name, std::string_view url) {
    using O = FaultSettings::Objects;
    const auto request = ParseUserDataUrl(url);
    const std::string owner = OwnerOf(session);
    std::vector<std::string> lines;
    // With the Silent fault, no reply is sent at all.
    if (faults_.objects == O::Silent)
        return;
    // A URL that does not parse, a session with no owner, or the Error fault each give one
    // FILE-ERROR line. The name is passed through Printable with a limit of 100.
    if (!request || owner.empty() || faults_.objects == O::Error) {
        lines.push_back(tag + "FILE-ERROR " + Printable(name, 100) + "|not available");
    } else if (request->command == "GetList") {
        std::string list;
        // GetList sends the keys as a file, each followed by CRLF.
        for (const std::string& key : objects_->List(owner, request->type))
            list += key + "\r\n";
        lines = FileLines(tag, name, list);
    } else if (request->command == "GetObject") {
        if (const auto content = objects_->Get(owner, request->type, request->key))
            lines = FileLines(tag, name, *content);
        else
            lines.push_back(tag + "FILE-ERROR " + Printable(name, 100) + "|not stored");
    } else {
        lines.push_back(tag + "FILE-ERROR " + Printable(name, 100) + "|unknown command");
    }
    // Without the Late fault the lines go out at once. With it they are sent after
    // objects_late_ms.
    if (faults_.objects != O::Late) {
        for (const std::string& l : lines)
            session.SendLine(l);
        return;
    }
    // The QPointer becomes null if the session is destroyed before the timer fires. The lambda
    // then sends nothing, and when it does send, it calls Commit itself.
    QPointer<ClientSession> target(&session);
    QTimer::singleShot(faults_.objects_late_ms, this, [target, lines] {
        if (!target)
            return;
        for (const std::string& l : lines)
            target->SendLine(l);
        target->Commit();
    });
}

// Each tag has its own assembler, fed one line at a time. Only a finished upload is applied.
void SimServer::TakeUpload(ClientSession& session, std::string_view tag, std::string_view line) {
    const std::string key(tag);
    auto it = session.uploads.find(key);
    if (it == session.uploads.end()) {
        if (session.uploads.size() >= kMaxUploads)
            session.uploads.erase(session.uploads.begin());
        it = session.uploads.emplace(key, PutFileAssembler()).first;
    }
    // Running waits for more lines. Failed logs the error and discards the upload. Any other state
    // means the upload is complete.
    const PutFileAssembler::State state = it->second.Feed(line);
    if (state == PutFileAssembler::State::Running)
        return;
    if (state == PutFileAssembler::State::Failed) {
        LogEvent(session.id(), "upload refused: " + it->second.Error());
        session.uploads.erase(it);
        return;
    }
    // The upload is moved out before the map entry is erased, so its URL and content are still
    // there to use.
    const PutFileAssembler upload = std::move(it->second);
    session.uploads.erase(it);
    const auto request = ParseUserDataUrl(upload.Url());
    const std::string owner = OwnerOf(session);
    // An upload is only applied when it has a user-data URL, an owner, and a non-empty type and
    // key.
    if (!request || owner.empty() || request->type.empty() || request->key.empty()) {
        LogEvent(session.id(), "upload without a user-data address");
        return;
    }
    // With the Drop fault the upload is used up but nothing is stored.
    if (faults_.objects == FaultSettings::Objects::Drop) {
        LogEvent(session.id(), "upload dropped (objects=drop): " + Printable(request->key, 60));
        return;
    }
    bool ok = false;
    // Any other command leaves ok false and is logged as refused.
    if (request->command == "SetObject")
        ok = objects_->Set(owner, request->type, request->key, upload.Content());
    else if (request->command == "DelObject")
        ok = objects_->Delete(owner, request->type, request->key);
    else if (request->command == "RenObject")
        ok = !request->new_key.empty() &&
             objects_->Rename(owner, request->type, request->key, request->new_key);
    LogDebug(session.id(), request->command + " " + Printable(request->key, 60) +
                               (ok ? " done" : " refused"));
}

void SimServer::ObjectControl(ClientSession& session, std::string_view verb,
                              std::string_view args) {
    // objects USER[@DOMAIN]          -> OK type/key:crc ...
    // plant USER[@DOMAIN] KIND NAME  -> an object of any name, listed as it is
    const std::size_t blank = args.find(' ');
    std::string user(args.substr(0, blank));
    if (user.empty()) {
        session.SendLine("ERR objects USER | plant USER KIND NAME");
        return;
    }
    // A user without a domain gets "@VLQ". After lower-casing, "bob" and "bob@vlq" share one owner
    // key.
    if (user.find('@') == std::string::npos)
        user += "@VLQ";
    const std::size_t at = user.find('@');
    const std::string owner = OwnerKey(user.substr(0, at), user.substr(at + 1));
    if (verb == "objects") {
        std::string text = "OK";
        for (const std::string& item : objects_->Describe(owner))
            text += " " + item;
        session.SendLine(text);
        return;
    }
    const std::string_view rest = blank == std::string_view::npos ? "" : args.substr(blank + 1);
    const std::size_t second = rest.find(' ');
    const std::string kind(rest.substr(0, second));
    const std::string name(second == std::string_view::npos ? "" : rest.substr(second + 1));
    // Only scenario and watchlist may be planted. The name is everything after the kind, spaces
    // included.
    if ((kind != "scenario" && kind != "watchlist") || name.empty()) {
        session.SendLine("ERR plant USER scenario|watchlist NAME");
        return;
    }
    // Stores fixed minimal content for the kind under the given name.
    objects_->Set(owner, kind, name,
                  kind == "scenario" ? "<VlqScenario/>" : "<VlQ2 />");
    session.SendLine("OK planted");
}

} // namespace velq::sim
