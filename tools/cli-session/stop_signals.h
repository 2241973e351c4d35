#pragma once
// Ctrl+C and SIGTERM end a tool's run through its event loop: the handler only writes a byte
// to a socket pair, which the loop reads.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace velq::cli {

class StopSignals : public QObject {
public:
    // False when the socket pair cannot be made.
    bool Open(std::function<void()> on_stop);
    // From now on SIGINT and SIGTERM call on_stop (until then they end the process, so a
    // password prompt can still be left with Ctrl+C).
    void Catch();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> on_stop_;
};

} // namespace velq::cli
