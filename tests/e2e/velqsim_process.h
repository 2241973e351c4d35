/*
 * Runs velqsim as a child process for one test, on system-chosen loopback ports (port 0), with a
 * temporary data folder and a fixed seed. The constructor spins the event loop for up to 20 s,
 * reading stdout until the "velqsim ready" line is complete, then takes the ports from its
 * key=value words. A port missing from that line stays 0, and Ready() is true only when both the
 * access and data ports were found. The destructor asks the process to end and kills it if it is
 * still running after 3 s. Control() opens a new blocking socket to the control port on every
 * call.
 */
#pragma once
// Starts velqsim on free loopback ports with a throwaway data folder, for one test.
#include "spin_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <string>

namespace velq::testing {

// QCoreApplication keeps references to argc and argv, so both are static and outlive it. One
// static app serves every test in the process.
inline QCoreApplication& TestApp() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing; // e.g. the QApplication of the window tests
    static int argc = 1;
    static char name[] = "velq_e2e";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class VelqsimProcess {
public:
    explicit VelqsimProcess(QStringList extra = {}) {
        TestApp();
        process_.setProgram(QStringLiteral(VELQSIM_PATH));
        QStringList args = {"--access-port", "0",         "--data-port", "0",
                            "--data-dir",    dir_.path(), "--seed",      "7"};
        args += extra;
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        SpinUntil(
            [this] {
                out_ += process_.readAllStandardOutput();
                // Output arrives in pieces, so it is gathered into out_ until both the ready text
                // and a newline have been seen.
                return out_.contains("velqsim ready") && out_.contains('\n');
            },
            20000);
        const int at = out_.indexOf("velqsim ready");
        if (at < 0)
            return;
        const QByteArray line = out_.mid(at, out_.indexOf('\n', at) - at);
        // For example, "access=40123" sets access_port_ to 40123; mid() skips the key and its '='.
        for (const QByteArray& part : line.split(' ')) {
            if (part.startsWith("access="))
                access_port_ = part.mid(7).toInt();
            else if (part.startsWith("data="))
                data_port_ = part.mid(5).toInt();
            else if (part.startsWith("control="))
                control_port_ = part.mid(8).toInt();
            else if (part.startsWith("web="))
                web_port_ = part.mid(4).toInt();
        }
    }
    // terminate() first lets velqsim shut down on its own; kill() is used only if it is still
    // running after 3 s.
    ~VelqsimProcess() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    bool Ready() const { return access_port_ > 0 && data_port_ > 0; }
    int AccessPort() const { return access_port_; }
    int DataPort() const { return data_port_; }
    // Started with "--web-port 0": the port of its web role (0 without one).
    int WebPort() const { return web_port_; }
    // Started with "--control-port 0": one command on the control port, its answer line.
    QByteArray Control(const QByteArray& command) {
        // Every wait gives up after 3 s. Reading continues until a newline arrives or a wait times
        // out, and an empty answer means there was no connection or no reply.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(control_port_));
        if (!socket.waitForConnected(3000))
            return {};
        socket.write(command + "\r\n");
        socket.waitForBytesWritten(3000);
        QByteArray answer;
        while (!answer.contains('\n') && socket.waitForReadyRead(3000))
            answer += socket.readAll();
        return answer.trimmed();
    }
    // With "--control-port 0" among the extra arguments.
    int ControlPort() const { return control_port_; }
    // What velqsim printed, for a failed start.
    std::string Output() { return (out_ + process_.readAllStandardError()).toStdString(); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray out_;
    int access_port_ = 0, data_port_ = 0, control_port_ = 0, web_port_ = 0;
};

} // namespace velq::testing
