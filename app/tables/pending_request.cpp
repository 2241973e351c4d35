/*
 * Ties a request's dispatcher subscription and single-shot deadline together: Open subscribes and
 * starts the timer, and Finish, reached from Cancel, the timeout, a subclass or the destructor,
 * undoes both once.
 */
#include "tables/pending_request.h"

namespace velq {

PendingRequest::PendingRequest(TableServicePort& port, std::string subscriber,
                               std::chrono::milliseconds deadline)
    : port_(port), subscriber_(std::move(subscriber)) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(deadline);
    QObject::connect(&deadline_, &QTimer::timeout, [this] {
        // Finish runs before OnTimeout, so the handler sees the request finished and later lines
        // are refused.
        if (finished_)
            return;
        Finish();
        OnTimeout();
    });
}

PendingRequest::~PendingRequest() {
    Finish();
}

void PendingRequest::Open() {
    subscription_ = port_.Subscribe(
        subscriber_, [this](std::string_view line) { return !finished_ && OnLine(line); });
    deadline_.start();
}

void PendingRequest::Finish() {
    if (finished_)
        return;
    finished_ = true;
    deadline_.stop();
    if (subscription_ > 0)
        port_.Unsubscribe(subscription_);
    subscription_ = 0;
}

} // namespace velq
