#include "web/ui/web_setup.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

namespace velq {

namespace {
bool prepared = false;
} // namespace

bool WebEnginePrepared() {
    return prepared;
}

void PrepareWebEngine() {
    if (prepared)
        return;
    prepared = true;
    QWebEngineUrlScheme scheme("vlq");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Service pages navigate to it to talk back; the program cancels every such navigation, so
    // nothing is ever fetched from it.
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace velq
