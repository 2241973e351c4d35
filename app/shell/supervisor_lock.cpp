/*
 * Checks the supervisor password, given in clear or as a salted SHA-256 digest, and keeps the
 * lock's state. Unlock opens the lock and NoteInput records activity. OnTick, driven once a
 * second, uses the idle time to decide between relocking and asking for the start workspace to be
 * reloaded.
 */
#include "shell/supervisor_lock.h"

#include "base/ascii.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>

namespace velq {
namespace {

constexpr std::string_view kDigestPrefix = "sha256:";

// Hashes the salt bytes followed by the upper-cased password. Qt's hex output is lower case, and
// the case-insensitive comparison accepts either case.
std::string Sha256Hex(std::string_view salt, std::string_view password) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(salt.data(), static_cast<qsizetype>(salt.size())));
    const std::string upper = ToUpperAscii(password);
    hash.addData(QByteArrayView(upper.data(), static_cast<qsizetype>(upper.size())));
    return hash.result().toHex().toStdString();
}

} // namespace

bool EqualsNoCaseConstantTime(std::string_view a, std::string_view b) {
    const std::size_t n = std::max(a.size(), b.size());
    // Different lengths already count as a mismatch. The shorter text is padded with '\0', so the
    // loop always runs max(len) times.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(i < a.size() ? a[i] : '\0'));
        const auto cb = static_cast<unsigned char>(AsciiUpper(i < b.size() ? b[i] : '\0'));
        diff |= static_cast<unsigned>(ca ^ cb);
    }
    return diff == 0;
}

std::string SupervisorPasswordDigest(std::string_view password, std::string_view salt) {
    return std::string(kDigestPrefix) + std::string(salt) + ":" + Sha256Hex(salt, password);
}

void SupervisorLock::SetRestricted(bool restricted) {
    // Only a change from off to on relocks; setting restriction again while it is on keeps an
    // unlock.
    if (restricted && !restricted_)
        unlocked_ = false;
    restricted_ = restricted;
}

SupervisorLock::UnlockResult SupervisorLock::Unlock(std::string_view typed,
                                                    std::string_view configured,
                                                    std::uint32_t now) {
    if (configured.empty())
        return UnlockResult::NotConfigured;
    bool match = false;
    if (StartsWithNoCase(configured, kDigestPrefix)) {
        const std::string_view rest = configured.substr(kDigestPrefix.size());
        // The last colon separates the salt from the digest, so a salt may itself hold colons.
        // "sha256:" with no colon after it counts as not configured.
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos)
            return UnlockResult::NotConfigured;
        match = EqualsNoCaseConstantTime(Sha256Hex(rest.substr(0, colon), typed),
                                         rest.substr(colon + 1));
    } else {
        match = EqualsNoCaseConstantTime(typed, configured);
    }
    if (!match)
        return UnlockResult::WrongPassword;
    unlocked_ = true;
    last_input_ = now;
    return UnlockResult::Unlocked;
}

SupervisorLock::Tick SupervisorLock::OnTick(std::uint32_t now) {
    if (!restricted_)
        return Tick::Nothing;
    // Unsigned subtraction keeps the idle time right when the 32-bit millisecond count wraps.
    const std::uint32_t idle = now - last_input_;
    if (unlocked_ && idle >= kRelockIdleMs) {
        unlocked_ = false;
        return Tick::Relocked;
    }
    // A relock returns first, so a reload can only come on a later tick. Because the reload resets
    // last_input_, it repeats every 30 minutes while the terminal stays locked and idle.
    if (!unlocked_ && idle >= kReloadIdleMs) {
        last_input_ = now;
        return Tick::ReloadStartWorkspace;
    }
    return Tick::Nothing;
}

} // namespace velq
