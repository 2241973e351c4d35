#pragma once
// The credentials of a tool's run: stored ones (keyring, user-only file, then the settings
// file's old place, in the program's order) unless another user or a prompt is asked for.
#include "session_options.h"
#include "shell/credential_store.h"

#include <QObject>
#include <functional>
#include <optional>

namespace velq {
class IniFile;
struct AppFolders;
struct MainSettings;
} // namespace velq

namespace velq::cli {

class CredentialResolver : public QObject {
public:
    CredentialResolver(const SessionOptions& options, const AppFolders& folders,
                       const MainSettings& settings, const IniFile& ini);

    // `done` gets nullopt when nothing is stored and nothing could be asked.
    void Resolve(std::function<void(std::optional<Credentials>)> done);

private:
    static std::optional<Credentials> Prompt(std::string user);

    const SessionOptions& options_;
    const MainSettings& settings_;
    const IniFile& ini_;
    CredentialStore store_;
};

} // namespace velq::cli
