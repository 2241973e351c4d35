#pragma once
// One running copy per program name and user: a lock file, plus a local socket through
// which a second copy started without arguments asks the first to come to the front.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace velq {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name`: the program file's name, upper-cased; `folder`: where the lock lives
    // (the user's runtime folder).
    SingleInstance(const QString& name, const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (and now listens for activation).
    bool Acquire();
    // Asks the running instance to show itself; false when it could not be reached.
    bool ActivateRunning();
    void Release();

signals:
    void activationRequested();

private:
    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

// Starts the program again with the same arguments (after close with restart requested).
bool RestartProgram(const QString& program, const QStringList& arguments);

} // namespace velq
