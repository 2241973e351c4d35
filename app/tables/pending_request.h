#pragma once
// Base of every "send and wait for the answer" of the tables: the request owns its dispatcher
// subscription (released when it finishes or dies) and its deadline. Completion callbacks run
// inside the line handler, so an owner must not destroy the request from its callback; it
// reaps finished requests afterwards.
#include "tables/table_service_port.h"

#include <QTimer>
#include <chrono>
#include <string>
#include <string_view>

namespace velq {

class PendingRequest {
public:
    PendingRequest(TableServicePort& port, std::string subscriber,
                   std::chrono::milliseconds deadline);
    virtual ~PendingRequest();
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;

    bool Finished() const { return finished_; }
    // Ends the request without completion (its answers are no longer taken).
    void Cancel() { Finish(); }

protected:
    // Subscribes and arms the deadline; call after the request line is ready to go.
    void Open();
    // Unsubscribes and stops the deadline; idempotent.
    void Finish();
    TableServicePort& Port() { return port_; }

    // A received line; true when it belongs to this request.
    virtual bool OnLine(std::string_view line) = 0;
    // The deadline passed (the request is already finished).
    virtual void OnTimeout() = 0;

private:
    TableServicePort& port_;
    std::string subscriber_;
    QTimer deadline_;
    int subscription_ = 0;
    bool finished_ = false;
};

} // namespace velq
