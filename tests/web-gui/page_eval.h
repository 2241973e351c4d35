#pragma once
// A script's answer read from a page in a test: the engine answers through a callback, so the
// event loop turns until it came (or the page went away).
#include "../e2e/spin_until.h"
#include "web/ui/web_page_bridge.h"

#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace velq::testing {

inline QString Eval(WebPageBridge& bridge, const QString& script) {
    QString out;
    bool done = false;
    bridge.Read(script, [&](const QVariant& v) {
        out = v.toString();
        done = true;
    });
    EXPECT_TRUE(SpinUntil([&] { return done; }, 20000)) << script.toStdString();
    return out;
}

inline QString Eval(QWebEnginePage* page, const QString& script) {
    QString out;
    bool done = false;
    QPointer<QWebEnginePage> guard(page);
    page->runJavaScript(script, [&](const QVariant& v) {
        out = v.toString();
        done = true;
    });
    EXPECT_TRUE(SpinUntil([&] { return done || !guard; }, 20000)) << script.toStdString();
    return out;
}

} // namespace velq::testing
