#pragma once
// What the session asks of the rest of the program. Every text is UTF-8 (server text is
// converted from cp1252 before it gets here). Defaults do nothing, so later subsystems
// plug in one hook at a time.
#include "service/session_types.h"

#include <functional>
#include <string>
#include <vector>

namespace velq {

class SessionHost {
public:
    virtual ~SessionHost() = default;

    // Status bar's last panel; with `splash`, also the splash's server line.
    virtual void StatusMessage(const std::string& /*text*/, bool /*splash*/) {}
    virtual void SplashText(const std::string& /*text*/) {}
    virtual void StateChanged(SessionState /*state*/) {}
    // An unexpected internal condition ("unhandled Evt=..."), shown like an exception.
    virtual void ShowException(const std::string& /*text*/) {}

    // The access server refused the password. The host shows the login dialog and then
    // calls ServiceSession::ResumeAfterLogin.
    virtual void LoginRejected() {}
    virtual void SaveUserState() {}
    // Session parameters of a new login are in place (title, switches, pages).
    virtual void SessionParamsApplied() {}
    virtual void VersionCheck(const std::string& /*latest*/) {}

    virtual bool HoldsServiceDefinedSets() { return false; }
    virtual std::vector<std::string> FileRefreshRequests() { return {}; }
    virtual void SessionBack() {}

    // Start-up marker: profile steps (alerts, banner, pages...), then the lookups (call
    // `done` with false for a fatal failure), then the rest (scenario, subscriptions, tips).
    virtual void StartupProfile() {}
    virtual void RunStartupLookups(std::function<void(bool ok)> done) { done(true); }
    virtual void StartupFinished() {}
    virtual void ArchiveDepthReceived() {}

    // Keep-alive tick upkeep.
    virtual bool ActiveSetEmpty() { return true; }
    virtual void ResendActiveSet() {}
    virtual void SubscriptionUpkeep(bool /*full*/) {}
    virtual void DateChanged() {}
    virtual void SendPendingAlertMail() {}
};

} // namespace velq
