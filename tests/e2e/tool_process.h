#pragma once
// A command-line tool of the program run as a user runs it: its own data folder, the password
// piped in, no desktop keyring, and its output once it ended (or was killed at the limit).
#include "spin_until.h"
#include "velqsim_process.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velq::testing {

// A velqsim account file with one user, whose password appears nowhere else so that a leak
// of it is visible.
inline QString WriteToolAccounts(const QTemporaryDir& dir, const QByteArray& password) {
    const QString path = dir.filePath("accounts.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[Account tester]\r\nUser=tester\r\nDomain=VLQ\r\nPassword=" + password + "\r\n");
    return path;
}

struct ToolRun {
    int exit_code = -1;
    bool finished = false;
    QByteArray out, err;
    QStringList Lines() const {
        QStringList lines = QString::fromUtf8(out).split('\n');
        lines.removeAll(QString());
        return lines;
    }
};

inline ToolRun RunTool(const QString& program, const QStringList& args,
                       const QByteArray& stdin_text, const QString& folder, int limit_ms,
                       const QProcessEnvironment& extra = {}) {
    TestApp();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELQ_NO_KEYRING", "1");
    env.insert(extra);
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(QStringList{"--settings-folder", folder} + args);
    p.start();
    p.write(stdin_text);
    p.closeWriteChannel();
    ToolRun run;
    run.finished = SpinUntil([&] { return p.state() == QProcess::NotRunning; }, limit_ms);
    if (!run.finished) {
        p.kill();
        SpinUntil([&] { return p.state() == QProcess::NotRunning; }, 3000);
    }
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    run.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

} // namespace velq::testing
