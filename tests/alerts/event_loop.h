#pragma once
// The core application and a bounded wait for the alert tests that run processes and timers.
#include "../e2e/spin_until.h"

#include <QCoreApplication>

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

} // namespace velq::testing
