#pragma once
// What every window with a service page shares: the one browser profile (made when the first
// page needs it: the engine is heavy to start), the listed origins and the program's macro
// expansion for addresses.
#include "web/page_origins.h"

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QWebEngineProfile;

namespace velq {

class WebContext final : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString data_dir;     // the profile's folder (made 0700)
        QString version_tag;  // appended to the user agent
        // The program's macros of an address; `secrets` false leaves the login token, the
        // user and the encrypted user out.
        std::function<std::string(std::string_view url, bool secrets)> expand;
    };
    WebContext(Setup setup, QObject* parent);

    QWebEngineProfile* Profile();
    PageOrigins& Origins() { return origins_; }
    const PageOrigins& Origins() const { return origins_; }

    // An address for a browser: macros expanded, the secret ones only when the expanded address
    // belongs to a listed origin (decided on the address without them).
    std::string ExpandForPage(std::string_view url) const;

private:
    Setup setup_;
    PageOrigins origins_;
    QWebEngineProfile* profile_ = nullptr;
};

} // namespace velq
