#pragma once
// Stored credentials: the desktop keyring (QtKeychain), or, where no keyring runs, a file
// only the user can read. Keyring calls are asynchronous jobs: callers continue in the
// callback, which always runs later from the event loop.
#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace velq {

struct Credentials {
    std::string user_id;
    std::string password;
};

class CredentialStore : public QObject {
    Q_OBJECT
public:
    // fallback_file: the user-only file used without a keyring; scramble_key hides its
    // password from a casual look (the file's mode is the protection).
    CredentialStore(std::string fallback_file, std::string scramble_key, bool use_keyring,
                    QObject* parent = nullptr);

    // `suffix` is the instance suffix (separate credentials per profile).
    void Read(const std::string& suffix, std::function<void(std::optional<Credentials>)> done);
    void Write(const std::string& suffix, const Credentials& credentials,
               std::function<void(bool ok)> done = {});

    bool UsesKeyring() const { return use_keyring_; }

    // The fallback file alone (synchronous; also used when the keyring fails).
    std::optional<Credentials> ReadFile(const std::string& suffix) const;
    bool WriteFile(const std::string& suffix, const Credentials& credentials) const;

private:
    std::string fallback_file_;
    std::string scramble_key_;
    bool use_keyring_;
};

} // namespace velq
