/*
 * Qt-backed implementations of the session's socket, timer and clock ports, plus the factory that
 * puts them together into SessionPorts.
 */
#pragma once
// Qt implementations of the session's ports: a QTcpSocket, QTimers and the steady clock.
#include "service/session_ports.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

namespace velq {

class QtSocketPort : public QObject, public SocketPort {
    Q_OBJECT
public:
    explicit QtSocketPort(QObject* parent = nullptr);
    ~QtSocketPort() override;

    void SetListener(Listener* listener) override { listener_ = listener; }
    void SetTarget(const std::string& host, int port) override;
    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    bool HasPendingData() const override;
    std::string ReadAll() override;
    bool Write(std::string_view bytes) override;

private:
    void MakeSocket();

    // The live socket, or null when closed. A socket that was closed or replaced is never stored
    // here, which is how its late signals are recognised.
    QTcpSocket* socket_ = nullptr;
    Listener* listener_ = nullptr;
    QString host_;
    quint16 port_ = 0;
};

class QtTimerPort : public QObject, public TimerPort {
    Q_OBJECT
public:
    explicit QtTimerPort(QObject* parent = nullptr);
    // The callback runs on each timeout; with no callback set, timeouts do nothing.
    void SetCallback(std::function<void()> on_tick) override { on_tick_ = std::move(on_tick); }
    void Start(int interval_ms) override;
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }
    int Interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
    std::function<void()> on_tick_;
};

class SteadyClock : public ClockPort {
public:
    std::uint32_t Ticks() const override;
    std::string TodayDdmmyyyy() const override;
};

// The ports of a real session.
SessionPorts MakeQtSessionPorts();

} // namespace velq
