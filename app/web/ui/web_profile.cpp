#include "web/ui/web_profile.h"

#include <QDir>
#include <QFile>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace velq {

namespace {
// "vlq://" addresses are answers of pages to the program: the page's navigation is cancelled
// before it gets here, and anything that still arrives gets nothing.
class RefusingSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};
} // namespace

QWebEngineProfile* MakeServiceProfile(QObject* owner, const QString& data_dir,
                                      const QString& version_tag) {
    QDir().mkpath(data_dir);
    QFile::setPermissions(data_dir,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto* profile = new QWebEngineProfile(QStringLiteral("velq"), owner);
    profile->setPersistentStoragePath(data_dir + QStringLiteral("/storage"));
    profile->setCachePath(data_dir + QStringLiteral("/cache"));
    profile->setHttpUserAgent(profile->httpUserAgent() + version_tag);
    profile->installUrlSchemeHandler("vlq", new RefusingSchemeHandler(profile));
    // Pages show information; they do not put files on the user's disk.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return profile;
}

} // namespace velq
