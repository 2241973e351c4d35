/*
 * Keeps one copy running per name. Acquire takes a lock file and, once it holds it, opens a
 * user-only local socket. A later copy whose Acquire fails calls ActivateRunning to send
 * "activate", which the first copy turns into activationRequested.
 */
#include "shell/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>

namespace velq {

SingleInstance::SingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent), name_(name), folder_(folder) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            // Only what has arrived by the first readyRead is read. Text starting with "activate"
            // raises the signal, then the server ends the connection, which deletes the socket.
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("activate"))
                    emit activationRequested();
                peer->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    Release();
}

bool SingleInstance::Acquire() {
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(folder_ + "/" + name_ + ".lock");
    lock_->setStaleLockTime(0);
    // The lock attempt does not block. On failure the lock object is dropped, so Release never
    // unlocks a lock this process does not hold.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    const QString socket = folder_ + "/" + name_ + ".sock";
    // The lock is held, so no live copy serves this socket, and a leftover socket file is removed
    // before listening.
    QLocalServer::removeServer(socket);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socket);
    return true;
}

bool SingleInstance::ActivateRunning() {
    QLocalSocket socket;
    socket.connectToServer(folder_ + "/" + name_ + ".sock");
    // A short blocking wait: nothing else runs yet in a second copy that is about to end.
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("activate\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

// Can be called again (the destructor does): a second call finds no lock.
void SingleInstance::Release() {
    server_.close();
    if (lock_)
        lock_->unlock();
    lock_.reset();
}

bool RestartProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace velq
