// VelqApp: one instance per user (a second copy without arguments brings the first to the
// front), the main window, and a relaunch with the same arguments when a restart was asked.
#include "shell/app_folders.h"
#include "shell/command_line.h"
#include "shell/single_instance.h"
#include "shell/ui/form_velquote.h"
#include "web/ui/web_setup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char* argv[]) {
    velq::PrepareWebEngine(); // the "vlq" scheme and shared GL contexts: before the application
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quovera"));

    QStringList raw = QApplication::arguments();
    raw.takeFirst();
    // The program's own file, not argv[0] (which may be relative or found through PATH).
    const QString program = QApplication::applicationFilePath();
    std::vector<std::string> args;
    for (const QString& a : raw)
        args.push_back(a.toStdString());
    const std::string prog_dir = QApplication::applicationDirPath().toStdString() + "/";

    velq::TFormVelquote::Options options;
    options.command_line = velq::ParseCommandLine(args, prog_dir);
    std::string why;
    if (!velq::ResolveFolders(options.command_line, prog_dir, options.folders, why)) {
        std::fprintf(stderr, "VelqApp: %s\n", why.c_str());
        return 1;
    }
    // Tests and machines without a desktop keyring keep credentials in the user-only file.
    options.use_keyring = qEnvironmentVariableIsEmpty("VELQ_NO_KEYRING");

    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QString::fromStdString(options.folders.work_dir);
    velq::SingleInstance instance(QFileInfo(program).fileName().toUpper(), runtime);
    if (!instance.Acquire() && args.empty()) {
        instance.ActivateRunning();
        return 0;
    }

    int result = 0;
    bool restart = false;
    {
        velq::TFormVelquote form(std::move(options));
        QObject::connect(&instance, &velq::SingleInstance::activationRequested, &form, [&form] {
            form.showNormal();
            form.raise();
            form.activateWindow();
        });
        form.Start();
        result = QApplication::exec();
        restart = form.RestartRequested();
    }
    instance.Release();
    // The arguments go over as a list: one with blanks stays one argument.
    if (restart && !velq::RestartProgram(program, raw)) {
        std::fprintf(stderr, "VelqApp: restart failed: %s\n", program.toLocal8Bit().constData());
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Errore"),
                        QStringLiteral("Impossibile riavviare il programma (%1).\n"
                                       "Avviarlo di nuovo a mano.")
                            .arg(program),
                        QMessageBox::Ok);
        QObject::connect(&box, &QMessageBox::finished, &app, &QApplication::quit);
        box.open();
        QApplication::exec();
        return 3;
    }
    return result;
}
