#pragma once
// The tables' view of the session: lines go out through the session, received lines come
// from the dispatcher (newest subscriber first).
#include "service/dispatcher.h"
#include "tables/table_service_port.h"

#include <functional>
#include <string_view>

namespace velq {

class SessionTablePort final : public TableServicePort {
public:
    using Send = std::function<void(std::string_view line, bool crlf)>;
    SessionTablePort(TDispatcher& dispatcher, Send send)
        : dispatcher_(dispatcher), send_(std::move(send)) {}

    void SendLine(const std::string& line, LineEnd end = LineEnd::CrLf) override {
        send_(line, end == LineEnd::CrLf);
    }
    int Subscribe(const std::string& name, LineHandler handler) override {
        return dispatcher_.Subscribe(
            name, [handler = std::move(handler)](int, std::string_view line, bool& handled, int) {
                if (handler(line))
                    handled = true;
            });
    }
    void Unsubscribe(int id) override { dispatcher_.Unsubscribe(id); }

private:
    TDispatcher& dispatcher_;
    Send send_;
};

} // namespace velq
