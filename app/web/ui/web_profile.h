#pragma once
// The one browser profile of the program: cookies and cache in a folder only the user can
// open, the engine's own user agent followed by the program's version tag, no page-driven
// downloads or notifications.
#include <QString>

class QObject;
class QWebEngineProfile;

namespace velq {

// `data_dir` is created with mode 0700 when missing (and narrowed to 0700 when wider);
// `version_tag` is appended to the user agent (" VelqApp 1.2..."). The profile is a child
// of `owner`.
QWebEngineProfile* MakeServiceProfile(QObject* owner, const QString& data_dir,
                                      const QString& version_tag);

} // namespace velq
