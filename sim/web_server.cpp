/*
 * Runs a local HTTP server whose single missing-route handler answers every request. The handler
 * counts the path and rebuilds the target from the URL, then asks the instrument pages when a
 * universe is given, then the fixed pages. Fault settings are applied last, when the reply is
 * written. The responder is moved into a shared pointer so that the reply can be deferred by a
 * timer and still be written after the handler returns. Listen must succeed before Base gives a
 * usable address.
 */
#include "web_server.h"

#include "instrument_pages.h"
#include "web_pages.h"
#include "web_request.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>

namespace velq::sim {

WebServer::WebServer(const FaultSettings* faults, const Universe* universe, QObject* parent)
    : QObject(parent), faults_(faults), universe_(universe),
      server_(std::make_unique<QHttpServer>()) {
    // No routes: every request goes through the one handler, which looks the path up.
    server_->setMissingHandler([this](const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
        // The count key is the decoded path without the query, so "/a?x=1" and "/a?x=2" count
        // together. Refused and failed requests are counted too.
        const std::string path = request.url().path().toStdString();
        ++requests_[path];
        auto answer = std::make_shared<QHttpServerResponder>(std::move(responder));
        // web-fail matches one exact path. The page is still looked up, but the reply becomes 500.
        const bool fail = faults_ && !faults_->web_fail.empty() && faults_->web_fail == path;
        // The pages that read the query first, then the fixed ones by path.
        const QUrl url = request.url();
        // Rebuilt in encoded form because ParseWebTarget decodes the escapes itself. A target it
        // refuses gets a 400, and the fixed pages are then not tried.
        QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
        if (url.hasQuery())
            target += "?" + url.query(QUrl::FullyEncoded).toUtf8();
        std::optional<WebAnswer> page;
        if (const auto parsed = ParseWebTarget(std::string_view(target.constData(),
                                                                static_cast<std::size_t>(target.size())))) {
            if (universe_)
                page = InstrumentPage(*parsed, *universe_);
        } else {
            page = WebAnswer{400, "bad request\n", "text/plain"};
        }
        if (!page)
            if (auto fixed = WebPage(path))
                page = WebAnswer{200, std::move(*fixed), "text/html; charset=utf-8"};
        // Captures by value so that it stays valid when run later from the timer. The fault check
        // comes first, so web-fail wins over a 400 or a found page.
        const auto reply = [answer, fail, page] {
            if (fail)
                answer->write(QHttpServerResponder::StatusCode::InternalServerError);
            else if (!page)
                answer->write(QHttpServerResponder::StatusCode::NotFound);
            else
                answer->write(QByteArray::fromStdString(page->body),
                              QByteArray::fromStdString(page->type),
                              static_cast<QHttpServerResponder::StatusCode>(page->status));
        };
        // The timer is given this object as context, so a delayed reply is dropped if the server
        // is destroyed before it fires.
        if (faults_ && faults_->web_delay_ms > 0)
            QTimer::singleShot(faults_->web_delay_ms, this, reply);
        else
            reply();
    });
}

WebServer::~WebServer() = default;

bool WebServer::Listen(int port, std::string* error) {
    // listen returns the port actually bound, which differs from `port` when 0 asks for any free
    // one; a result of 0 or less means failure.
    const int got = server_->listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (got <= 0) {
        if (error)
            *error = "web port " + std::to_string(port) + ": cannot listen";
        return false;
    }
    port_ = got;
    return true;
}

std::string WebServer::Base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

int WebServer::Requests(const std::string& path) const {
    const auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

} // namespace velq::sim
