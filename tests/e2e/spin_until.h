#pragma once
// Runs the event loop until a condition holds or a time limit passes (tests only).
#include <QCoreApplication>
#include <QElapsedTimer>

namespace velq::testing {

template <typename F> bool SpinUntil(F done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace velq::testing
