#pragma once
// The session's view of the outside world: one client socket, timers and a clock.
// Qt implementations live in qt_ports.h; tests use fakes.
#include "service/winsock_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velq {

class SocketPort {
public:
    struct Listener {
        virtual ~Listener() = default;
        virtual void OnSocketConnected() = 0;
        virtual void OnSocketDisconnected() = 0; // the peer closed; never for our own Close
        virtual void OnSocketError(int wsa_code, SocketOperation op) = 0;
        virtual void OnSocketData() = 0;
    };
    virtual ~SocketPort() = default;
    virtual void SetListener(Listener* listener) = 0;
    virtual void SetTarget(const std::string& host, int port) = 0;
    virtual void Open() = 0;         // asynchronous connect to the target
    virtual void Close() = 0;        // immediate; raises no notification
    virtual bool IsOpen() const = 0; // connecting or connected
    virtual bool HasPendingData() const = 0;
    virtual std::string ReadAll() = 0;
    virtual bool Write(std::string_view bytes) = 0; // queues the whole text
};

class TimerPort {
public:
    virtual ~TimerPort() = default;
    virtual void SetCallback(std::function<void()> on_tick) = 0;
    virtual void Start(int interval_ms) = 0; // interval <= 0 keeps the current one
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual int Interval() const = 0;
};

class ClockPort {
public:
    virtual ~ClockPort() = default;
    virtual std::uint32_t Ticks() const = 0; // milliseconds, wraps like a tick count
    virtual std::string TodayDdmmyyyy() const = 0;
};

struct SessionPorts {
    std::unique_ptr<SocketPort> socket;
    std::unique_ptr<TimerPort> step_timer;      // TimerAutoma
    std::unique_ptr<TimerPort> connect_timer;   // TimerConnect
    std::unique_ptr<TimerPort> keepalive_timer; // TimerActiveSet
    std::unique_ptr<ClockPort> clock;
};

} // namespace velq
