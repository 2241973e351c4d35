#pragma once
// The core application and a bounded wait for the alert tests that run processes and timers.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace velq::testing {

inline QCoreApplication& CoreApp() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "velq_alert_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

template <typename F> bool SpinUntil(F done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace velq::testing
