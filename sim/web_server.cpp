#include "web_server.h"

#include "web_pages.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>

namespace velq::sim {

WebServer::WebServer(const FaultSettings* faults, QObject* parent)
    : QObject(parent), faults_(faults), server_(std::make_unique<QHttpServer>()) {
    // No routes: every request goes through the one handler, which looks the path up.
    server_->setMissingHandler([this](const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
        const std::string path = request.url().path().toStdString();
        ++requests_[path];
        auto answer = std::make_shared<QHttpServerResponder>(std::move(responder));
        const bool fail = faults_ && !faults_->web_fail.empty() && faults_->web_fail == path;
        const auto page = WebPage(path);
        const auto reply = [answer, fail, page] {
            if (fail)
                answer->write(QHttpServerResponder::StatusCode::InternalServerError);
            else if (!page)
                answer->write(QHttpServerResponder::StatusCode::NotFound);
            else
                answer->write(QByteArray::fromStdString(*page), "text/html; charset=utf-8");
        };
        if (faults_ && faults_->web_delay_ms > 0)
            QTimer::singleShot(faults_->web_delay_ms, this, reply);
        else
            reply();
    });
}

WebServer::~WebServer() = default;

bool WebServer::Listen(int port, std::string* error) {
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
