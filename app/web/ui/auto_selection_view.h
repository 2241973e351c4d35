#pragma once
// The service's auto-selection page of a table: a browser on the page, scripts run in it, and
// its "vlq://" answers read with ParseAutoSelectionAnswer. The engine cannot hand such an
// address over intact (its authority part is lower-cased or refused), so a script of this page
// catches the navigation first and passes the address on, whole and encoded, as
// "vlq:answer?<address>". Only a page of a listed origin is listened to or driven.
#include "web/hand_back.h"

#include <QWebEngineView>
#include <string>

namespace velq {

class ServicePage;
class WebContext;

class AutoSelectionView final : public QWebEngineView {
    Q_OBJECT
public:
    // `url`: the page's address with the program's macros still in it.
    AutoSelectionView(WebContext& web, const std::string& url, QWidget* parent);

    // Runs `script` in the page when it is a listed page that loaded.
    void RunScript(const std::string& script);
    bool Ready() const { return ready_; }

signals:
    // The page loaded and offers the selection's scripts (`ok`), or it could not be reached.
    void pageLoaded(bool ok);
    void answered(const velq::AutoSelectionAnswer& answer);

private:
    bool Navigation(const QUrl& url, bool main_frame);
    void LoadFinished(bool ok);

    ServicePage* page_;
    bool ready_ = false;
};

} // namespace velq
