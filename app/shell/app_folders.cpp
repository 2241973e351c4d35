/*
 * Works out the program's data, settings and log paths from the command line or the platform's
 * data folder, and creates the folders it needs. ResolveFolders runs first. UserDir and
 * EnsureUserFolders then build and fill each user's folder beneath work_dir.
 */
#include "shell/app_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace velq {

namespace {
bool MakePrivateFolder(const QString& path, std::string& why) {
    QDir dir(path);
    // An existing folder is accepted as it is, and its permissions are left untouched.
    if (dir.exists())
        return true;
    if (!QDir().mkpath(path)) {
        why = "cannot create " + path.toStdString();
        return false;
    }
    // Owner-only (0700) permissions are set only on the folder created here; intermediate parents
    // made by mkpath keep the default mode.
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

std::string WithoutTrailingSeparator(std::string s) {
    // Strips every trailing '/' or '\\' but keeps a lone one, so "/" stays a root.
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}
} // namespace

std::string AppFolders::UserDir(const std::string& user_id, bool in_private) const {
    if (user_id.empty())
        return work_dir;
    return (in_private ? private_dir : work_dir) + "/" + user_id;
}

bool ResolveFolders(const CommandLine& cl, const std::string& prog_dir, AppFolders& out,
                    std::string& why) {
    out.prog_dir = prog_dir;
    if (cl.settings_folder && !cl.settings_folder->empty()) {
        out.work_dir = WithoutTrailingSeparator(*cl.settings_folder);
    } else {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        out.work_dir = WithoutTrailingSeparator((data + QStringLiteral("/velquote")).toStdString());
    }
    // With one user per data folder, the private folder is the work folder itself.
    out.private_dir = out.work_dir;
    out.personal_dir =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    if (!MakePrivateFolder(QString::fromStdString(out.work_dir), why))
        return false;
    out.settings_file = cl.settings_file && !cl.settings_file->empty()
                            ? *cl.settings_file
                            : out.work_dir + "/velqapp.ini";
    const std::size_t slash = out.settings_file.find_last_of('/');
    const std::size_t dot = out.settings_file.find_last_of('.');
    // The extension is replaced only when the last dot falls in the file name. ".../velqapp.ini"
    // gives ".../velqapp.log", while "/etc/a.d/conf" gives "/etc/a.d/conf.log". Only '/' counts as
    // a separator here.
    out.log_file = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                       ? out.settings_file.substr(0, dot) + ".log"
                       : out.settings_file + ".log";
    return true;
}

bool EnsureUserFolders(const std::string& user_dir, std::string& why) {
    if (!MakePrivateFolder(QString::fromStdString(user_dir), why))
        return false;
    // Stops at the first subfolder that cannot be created. The subfolders get mkpath's default
    // mode.
    for (const char* sub : {"tabelle", "scenari", "modelli", "grafici", "cache", "web-cache"}) {
        const QString path = QString::fromStdString(user_dir) + "/" + sub;
        if (!QDir().mkpath(path)) {
            why = "cannot create " + path.toStdString();
            return false;
        }
    }
    return true;
}

} // namespace velq
