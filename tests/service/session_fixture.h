/*
 * Builds a ServiceSession on fake ports, a two-entry server list and a RecordingHost, then a
 * TMainLineHandler on top of that configured session. Tests drive a whole session through the fake
 * socket, timers and clock, and read back what the fakes and the host recorded. RecordingHost
 * stores or counts each callback it gets, and it can hold back the completion of the start-up
 * lookups. LogIn runs the usual two-hop login, and the accessors and Sent helpers read the
 * socket's sent lines.
 */
#pragma once
// A ServiceSession wired to fakes, with a host that records what the session asked for.
#include "fake_ports.h"
#include "service/main_line_handler.h"
#include "service/service_session.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace velq::testing {

class RecordingHost : public SessionHost {
public:
    void StatusMessage(const std::string& text, bool) override { statuses.push_back(text); }
    void SplashText(const std::string& text) override { splash.push_back(text); }
    void ShowException(const std::string& text) override { exceptions.push_back(text); }
    void LoginRejected() override { ++login_rejected; }
    void SaveUserState() override { ++saves; }
    void StartupFinished() override {
        ++startup_finished;
        if (on_startup_finished)
            on_startup_finished();
    }
    bool ActiveSetEmpty() override { return active_set_empty; }
    void ResendActiveSet() override { ++resends; }
    void ArchiveDepthReceived() override { ++archive_depth; }
    // With hold_lookups set, the completion is kept in held, so the test decides when start-up
    // finishes and with what result. Otherwise it completes at once with success. Each call
    // overwrites held.
    void RunStartupLookups(std::function<void(bool)> done) override {
        if (hold_lookups)
            held = std::move(done);
        else
            done(true);
    }

    std::vector<std::string> statuses, splash, exceptions;
    int login_rejected = 0, saves = 0, startup_finished = 0, archive_depth = 0, resends = 0;
    bool hold_lookups = false;
    bool active_set_empty = true;
    std::function<void()> on_startup_finished;
    std::function<void(bool)> held;
};

class SessionFixture : public ::testing::Test {
protected:
    SessionFixture() : servers_([](std::size_t n) { return n - 1; }) { // no reordering
        servers_.Build({"a=hostA:7001", "hostB:7002"}, {}, 9901);
        // fake_.ports is moved into the session, yet the accessors below keep reading fake_'s
        // socket, timer and clock handles.
        session_ = std::make_unique<ServiceSession>(std::move(fake_.ports), dispatcher_, servers_,
                                                    host_, nullptr);
        SessionConfig config;
        config.user_id = "demo";
        config.password = "pw";
        // The leading space matters: the expected start-up line is LATEST-VERSION directly
        // followed by this tag.
        config.client_version_tag = " VelqApp 0.1.0";
        session_->SetConfig(config);
        main_ = std::make_unique<TMainLineHandler>(*session_, dispatcher_, nullptr,
                                                   std::filesystem::temp_directory_path());
    }

    // Drives the session from Idle to Online through both hops.
    void LogIn(std::string_view welcome = "welcome 127.0.0.1:9100 [_AppName=Demo] TOKEN\r\n") {
        // Start opens the first access server and Connect sends the login. The welcome moves the
        // session to the data server it names, and the second Connect sends the token that
        // "welcome" accepts. ASSERT_EQ here returns only from LogIn, not from the test.
        session_->RaiseEvent(SessionEvent::Start);
        socket().Connect();
        socket().Receive(welcome);
        socket().Connect();
        socket().Receive("welcome\r\n");
        ASSERT_EQ(session_->State(), SessionState::Online);
    }

    FakeSocket& socket() { return *fake_.socket; }
    FakeTimer& step() { return *fake_.step; }
    FakeTimer& connect_timer() { return *fake_.connect; }
    FakeTimer& keepalive() { return *fake_.keepalive; }
    FakeClock& clock() { return *fake_.clock; }
    int SentCount(std::string_view line) const {
        int n = 0;
        for (const auto& l : fake_.socket->Lines())
            n += l == line ? 1 : 0;
        return n;
    }
    bool Sent(std::string_view line) const {
        for (const auto& l : fake_.socket->Lines())
            if (l == line)
                return true;
        return false;
    }

    FakePorts fake_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    RecordingHost host_;
    // These are declared after the fakes, host and dispatcher, so session_ and main_ are destroyed
    // before the objects they were built with.
    std::unique_ptr<ServiceSession> session_;
    std::unique_ptr<TMainLineHandler> main_;
};

} // namespace velq::testing
