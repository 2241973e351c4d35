/*
 * Finds the login for a tool run and hands it to a callback. --ask-password prompts at once.
 * Otherwise the store is read for the instance; when it has no user, the UId and Pw keys of [Main]
 * in the settings are tried. A stored login is used only when no user was asked for or the user
 * matches without regard to case; in every other case a prompt decides.
 */
#include "credential_resolver.h"

#include "base/ascii.h"
#include "base/ini_file.h"
#include "shell/app_folders.h"
#include "shell/app_settings.h"
#include "terminal_prompt.h"

namespace velq::cli {

// The store lives in work_dir/credentials. The keyring is used unless VELQ_NO_KEYRING is set to a
// non-empty value.
CredentialResolver::CredentialResolver(const SessionOptions& options, const AppFolders& folders,
                                       const MainSettings& settings, const IniFile& ini)
    : options_(options), settings_(settings), ini_(ini),
      store_(folders.work_dir + "/credentials", settings.scramble_key,
             qEnvironmentVariableIsEmpty("VELQ_NO_KEYRING"), this) {}

void CredentialResolver::Resolve(std::function<void(std::optional<Credentials>)> done) {
    if (options_.ask_password) {
        done(Prompt(options_.user));
        return;
    }
    store_.Read(settings_.instance, [this, done = std::move(done)](std::optional<Credentials> c) {
        if (!c || c->user_id.empty()) {
            Credentials old;
            old.user_id = ini_.ReadString("Main", "UId" + settings_.instance);
            old.password = ini_.ReadString("Main", "Pw" + settings_.instance);
            if (!old.user_id.empty())
                c = old;
        }
        // The command line's spelling replaces the stored one: a stored "ABC" with --user abc logs
        // in as "abc".
        if (c && !c->user_id.empty() &&
            (options_.user.empty() || EqualsNoCase(c->user_id, options_.user))) {
            if (!options_.user.empty())
                c->user_id = options_.user;
            done(c);
            return;
        }
        done(Prompt(options_.user));
    });
}

// A user answer is trimmed. A missing or blank user answer, or a failed password prompt, gives
// nullopt.
std::optional<Credentials> CredentialResolver::Prompt(std::string user) {
    if (user.empty()) {
        auto answer = AskLine("User: ");
        if (!answer || Trim(*answer).empty())
            return std::nullopt;
        user = std::string(Trim(*answer));
    }
    auto password = AskSecret("Password for " + user + ": ");
    if (!password)
        return std::nullopt;
    return Credentials{user, *password};
}

} // namespace velq::cli
