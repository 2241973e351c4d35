#pragma once
// velqsim's web role: the service's web server on 127.0.0.1 (QtHttpServer), serving the pages
// of web_pages.h. Requests are counted by path so tests can ask what the client fetched.
#include "faults.h"
#include "universe.h"

#include <QObject>
#include <map>
#include <memory>
#include <string>

class QHttpServer;

namespace velq::sim {

class WebServer final : public QObject {
public:
    // `faults` (not owned, may be null): web-delay and web-fail apply to every request.
    // `universe` (not owned, may be null): the instrument pages read it.
    explicit WebServer(const FaultSettings* faults = nullptr, const Universe* universe = nullptr,
                       QObject* parent = nullptr);
    ~WebServer() override;
    // 0: any free port. False (and why) when it cannot listen.
    bool Listen(int port, std::string* error);
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Base() const;
    int Requests(const std::string& path) const;

private:
    const FaultSettings* faults_;
    const Universe* universe_;
    std::unique_ptr<QHttpServer> server_;
    int port_ = 0;
    std::map<std::string, int> requests_;
};

} // namespace velq::sim
