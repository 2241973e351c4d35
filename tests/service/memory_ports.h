#pragma once
// A session port set that runs without sockets or timers: bytes are handed in by the caller,
// whatever the session writes goes nowhere, and no timer ever fires. For driving the whole
// online path in benchmarks and fuzz targets as fast as it can go.
#include "service/session_ports.h"

#include <functional>
#include <string>
#include <string_view>

namespace velq::testing {

class MemorySocket final : public SocketPort {
public:
    void SetListener(Listener*) override {}
    void SetTarget(const std::string&, int) override {}
    void Open() override {}
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool HasPendingData() const override { return !pending_.empty(); }
    std::string ReadAll() override {
        std::string out(pending_);
        pending_ = {};
        return out;
    }
    bool Write(std::string_view) override { return true; } // answers to probes go nowhere
    // The next read returns `bytes` (which must outlive it).
    void Deliver(std::string_view bytes) { pending_ = bytes; }

private:
    std::string_view pending_;
};

class IdleTimer final : public TimerPort {
public:
    void SetCallback(std::function<void()>) override {}
    void Start(int) override {}
    void Stop() override {}
    bool IsActive() const override { return false; }
    int Interval() const override { return 0; }
};

} // namespace velq::testing
