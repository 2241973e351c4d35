#pragma once
// The main window against velqsim in tests: a settings file that points the program at
// velqsim, and the options of the demo account.
#include "gui_app.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "velqsim_process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <string>

namespace velq::testing {

// velqsim's arguments for a window test that makes its own trades: a control port, no random
// quotes, no headlines of its own. The widget application comes first, before velqsim's
// process makes a plain one.
inline QStringList QuietSimArguments() {
    GuiApp();
    return {"--control-port", "0", "--rate", "0", "--headline-every", "0"};
}

// velqapp.ini in `settings_dir` with velqsim's access port as the only access server.
inline bool WriteSimSettings(const QString& settings_dir, int access_port) {
    QFile f(settings_dir + "/velqapp.ini");
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const std::string text =
        "[Main]\nAccessServer1=\nAccessServer2=\n[AccessServers]\ns=127.0.0.1:" +
        std::to_string(access_port) + "\n";
    return f.write(text.c_str()) == static_cast<qint64>(text.size());
}

// The demo user's table `name` with these rows and the code, description and last-price
// columns, written before the program starts.
inline bool WriteDemoTable(const QString& settings_dir, const std::string& name,
                           std::vector<InstrumentEntry> rows) {
    const QString folder = settings_dir + "/demo/tabelle";
    if (!QDir().mkpath(folder))
        return false;
    TableDocument doc;
    doc.instruments = std::move(rows);
    doc.has_columns = true;
    doc.columns = {{0, 90}, {1, 180}, {3, 70}};
    return SaveTableFile((folder + "/" + QString::fromStdString(name) + ".tbx").toStdString(), doc);
}

// Options of the demo account with the settings in `settings_dir`; false (and why) when the
// folders cannot be resolved.
inline bool DemoOptions(const QString& settings_dir, const std::string& prog_dir,
                        TFormVelquote::Options& out, std::string& why) {
    out.command_line = ParseCommandLine(
        {"/ForcedAccount=demo@VLQ:demo", "/Settings=" + settings_dir.toStdString()}, prog_dir);
    out.use_keyring = false;
    return ResolveFolders(out.command_line, prog_dir, out.folders, why);
}

} // namespace velq::testing
