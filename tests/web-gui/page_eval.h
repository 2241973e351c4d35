#pragma once
// A script's answer read from a page in a test: the engine answers through a callback, so the
// event loop turns until it came (or the page went away).
#include "../e2e/spin_until.h"
#include "web/ui/web_page_bridge.h"

#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <memory>

namespace velq::testing {

// The answer lives as long as the callback: one that comes after the wait gave up (the engine
// answers pending scripts when the page goes) writes into it, not into a finished frame.
struct EvalAnswer {
    QString text;
    bool done = false;
};

inline QString Eval(WebPageBridge& bridge, const QString& script) {
    auto answer = std::make_shared<EvalAnswer>();
    bridge.Read(script, [answer](const QVariant& v) {
        answer->text = v.toString();
        answer->done = true;
    });
    EXPECT_TRUE(SpinUntil([&] { return answer->done; }, 60000)) << script.toStdString();
    return answer->text;
}

inline QString Eval(QWebEnginePage* page, const QString& script) {
    auto answer = std::make_shared<EvalAnswer>();
    QPointer<QWebEnginePage> guard(page);
    page->runJavaScript(script, [answer](const QVariant& v) {
        answer->text = v.toString();
        answer->done = true;
    });
    EXPECT_TRUE(SpinUntil([&] { return answer->done || !guard; }, 60000)) << script.toStdString();
    return answer->text;
}

} // namespace velq::testing
