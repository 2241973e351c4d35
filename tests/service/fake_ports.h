/*
 * Test doubles for the session's ports: a socket whose Open, Write and Close only record state,
 * timers that run their callback only when a test calls Fire, and a clock set by hand. The
 * test-side calls Connect, Receive, PeerClose and Fail call into the Listener the session
 * registered, so SetListener must come first. FakePorts moves each fake into SessionPorts and
 * keeps a raw pointer for the test; those pointers are valid only while whoever received the ports
 * keeps them alive.
 */
#pragma once
// Fake socket, timers and clock for driving ServiceSession without an event loop.
#include "service/session_ports.h"

#include <string>
#include <vector>

namespace velq::testing {

class FakeSocket : public SocketPort {
public:
    void SetListener(Listener* l) override { listener = l; }
    void SetTarget(const std::string& h, int p) override { host = h, port = p; }
    void Open() override {
        open = true;
        ++opens;
    }
    // Counts a close only when the socket was open, and drops unread input, so bytes received
    // before Close are never read afterwards.
    void Close() override {
        if (open)
            ++closes;
        open = false;
        inbox.clear();
    }
    bool IsOpen() const override { return open; }
    bool HasPendingData() const override { return !inbox.empty(); }
    // Drains the inbox by swapping, so a second call returns "" until more bytes arrive.
    std::string ReadAll() override {
        std::string out;
        out.swap(inbox);
        return out;
    }
    // A write to a closed socket fails and is not recorded in `sent`.
    bool Write(std::string_view bytes) override {
        if (!open)
            return false;
        sent.emplace_back(bytes);
        return true;
    }

    // Test side.
    void Connect() { listener->OnSocketConnected(); }
    // The bytes are appended before the listener is told, so its ReadAll inside OnSocketData sees
    // them.
    void Receive(std::string_view bytes) {
        inbox.append(bytes);
        listener->OnSocketData();
    }
    // Unlike Close, a peer close keeps the inbox and does not count in `closes`.
    void PeerClose() {
        open = false;
        listener->OnSocketDisconnected();
    }
    void Fail(int code) { listener->OnSocketError(code, SocketOperation::Receive); }
    // Sent lines without their line ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& s : sent) {
            std::string t = s;
            while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
                t.pop_back();
            out.push_back(t);
        }
        return out;
    }

    Listener* listener = nullptr;
    std::string host;
    int port = 0;
    bool open = false;
    int opens = 0, closes = 0;
    std::string inbox;
    std::vector<std::string> sent;
};

class FakeTimer : public TimerPort {
public:
    void SetCallback(std::function<void()> f) override { tick = std::move(f); }
    // Start with 0 or less keeps the previous interval; `starts` counts every call, restarts
    // included.
    void Start(int ms) override {
        if (ms > 0)
            interval = ms;
        active = true;
        ++starts;
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    int Interval() const override { return interval; }
    // Runs the callback only while active; it does not stop the timer, so repeated Fire calls act
    // as repeated ticks.
    void Fire() {
        if (active && tick)
            tick();
    }

    std::function<void()> tick;
    int interval = 0;
    bool active = false;
    int starts = 0;
};

class FakeClock : public ClockPort {
public:
    std::uint32_t Ticks() const override { return now; }
    std::string TodayDdmmyyyy() const override { return today; }
    // Ticks start at 1000 rather than 0, and `today` is in ddmmyyyy form.
    std::uint32_t now = 1000;
    std::string today = "05032026";
};

struct FakePorts {
    FakeSocket* socket;
    FakeTimer* step;
    FakeTimer* connect;
    FakeTimer* keepalive;
    FakeClock* clock;
    SessionPorts ports;

    FakePorts() {
        auto s = std::make_unique<FakeSocket>();
        auto a = std::make_unique<FakeTimer>();
        auto c = std::make_unique<FakeTimer>();
        auto k = std::make_unique<FakeTimer>();
        auto t = std::make_unique<FakeClock>();
        // Raw pointers are taken before the unique_ptrs are moved, after which `ports` owns the
        // fakes.
        socket = s.get(), step = a.get(), connect = c.get(), keepalive = k.get(), clock = t.get();
        ports.socket = std::move(s);
        ports.step_timer = std::move(a);
        ports.connect_timer = std::move(c);
        ports.keepalive_timer = std::move(k);
        ports.clock = std::move(t);
    }
};

} // namespace velq::testing
