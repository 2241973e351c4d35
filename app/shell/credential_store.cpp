/*
 * Keeps a user id and password for each suffix. They go to the desktop keyring through QtKeychain
 * when use_keyring_ is set. Otherwise, or when the keyring fails, they go to a scrambled ini
 * fallback file as UId<suffix> and Pw<suffix> in section Credentials. Read and Write answer
 * through a callback run later from the event loop, whether a keyring job or the file served the
 * request, so the callback never runs inside the call itself.
 */
#include "shell/credential_store.h"

#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "shell/scrambler.h"

#include <QFile>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace velq {

namespace {
constexpr const char* kService = "Velquote";
constexpr const char* kSection = "Credentials";

QString KeyFor(const std::string& suffix) {
    return QStringLiteral("VLQ/Credentials") + QString::fromStdString(suffix);
}

// Stored as the user id, one NUL byte, then the password.
QByteArray Pack(const Credentials& c) {
    QByteArray out(c.user_id.data(), static_cast<qsizetype>(c.user_id.size()));
    out.append('\0');
    out.append(c.password.data(), static_cast<qsizetype>(c.password.size()));
    return out;
}

std::optional<Credentials> Unpack(const QByteArray& data) {
    // The first NUL splits the data; data without a NUL yields no credentials.
    const qsizetype nul = data.indexOf('\0');
    if (nul < 0)
        return std::nullopt;
    Credentials c;
    c.user_id.assign(data.constData(), static_cast<std::size_t>(nul));
    c.password.assign(data.constData() + nul + 1, static_cast<std::size_t>(data.size() - nul - 1));
    return c;
}
} // namespace

CredentialStore::CredentialStore(std::string fallback_file, std::string scramble_key,
                                 bool use_keyring, QObject* parent)
    : QObject(parent), fallback_file_(std::move(fallback_file)),
      scramble_key_(std::move(scramble_key)), use_keyring_(use_keyring) {}

std::optional<Credentials> CredentialStore::ReadFile(const std::string& suffix) const {
    IniFile ini;
    std::string error;
    if (!IniFile::Load(fallback_file_, ini, &error))
        return std::nullopt;
    Credentials c;
    c.user_id = ini.ReadString(kSection, "UId" + suffix);
    c.password = UnscrambleText(ini.ReadString(kSection, "Pw" + suffix), scramble_key_);
    // A missing file, or one with no user id for this suffix, gives no credentials. The password
    // is unscrambled with scramble_key_.
    if (c.user_id.empty())
        return std::nullopt;
    return c;
}

bool CredentialStore::WriteFile(const std::string& suffix, const Credentials& c) const {
    IniFile ini;
    std::string error;
    // A file that does not load is started afresh. One that loads keeps its other sections and
    // keys.
    IniFile::Load(fallback_file_, ini, &error);
    ini.WriteString(kSection, "UId" + suffix, c.user_id);
    ini.WriteString(kSection, "Pw" + suffix, ScrambleText(c.password, scramble_key_));
    // The folder is user-only; the file is made so too before anything else reads it.
    if (!WriteFileAtomically(fallback_file_, ini.Serialize(), &error))
        return false;
    // Owner read and write only (0600). If this fails, the write reports false.
    return QFile::setPermissions(QString::fromStdString(fallback_file_),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void CredentialStore::Read(const std::string& suffix,
                           std::function<void(std::optional<Credentials>)> done) {
    if (!use_keyring_) {
        auto result = ReadFile(suffix);
        // A zero-delay timer makes done run after Read returns, as it does for a keyring job.
        QTimer::singleShot(0, this, [done = std::move(done), result] { done(result); });
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService), this);
    // The job deletes itself once finished. As a child of this store, it also goes when the store
    // is destroyed.
    job->setAutoDelete(true);
    job->setKey(KeyFor(suffix));
    connect(job, &QKeychain::Job::finished, this,
            [this, suffix, done = std::move(done)](QKeychain::Job* j) {
                auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
                if (read->error() == QKeychain::NoError) {
                    done(Unpack(read->binaryData()));
                    return;
                }
                // No keyring, or nothing stored there: the user-only file may hold them.
                done(ReadFile(suffix));
            });
    job->start();
}

void CredentialStore::Write(const std::string& suffix, const Credentials& credentials,
                            std::function<void(bool)> done) {
    if (!use_keyring_) {
        const bool ok = WriteFile(suffix, credentials);
        QTimer::singleShot(0, this, [done = std::move(done), ok] {
            if (done)
                done(ok);
        });
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService), this);
    job->setAutoDelete(true);
    job->setKey(KeyFor(suffix));
    job->setBinaryData(Pack(credentials));
    connect(job, &QKeychain::Job::finished, this,
            [this, suffix, credentials, done = std::move(done)](QKeychain::Job* j) {
                bool ok = j->error() == QKeychain::NoError;
                // A failed keyring write falls back to the file, so ok reports whichever store
                // took the credentials.
                if (!ok)
                    ok = WriteFile(suffix, credentials);
                if (done)
                    done(ok);
            });
    job->start();
}

} // namespace velq
