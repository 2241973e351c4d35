#pragma once
// The supervisor lock of a restricted account (session parameter _LTD = 1). The program
// starts locked: the user may not close it, save tables or reach most commands. A supervisor
// unlocks it with the deployment's password; it locks again after a minute without keyboard
// or mouse input, and after half an hour of idleness while locked the start workspace is
// reloaded, so a shared terminal comes back to its initial state.
#include <cstdint>
#include <string>
#include <string_view>

namespace velq {

class SupervisorLock {
public:
    static constexpr std::uint32_t kRelockIdleMs = 60000;
    static constexpr std::uint32_t kReloadIdleMs = 1800000;

    // From the session profile at the start-up marker; turning it on locks.
    void SetRestricted(bool restricted);
    bool Restricted() const { return restricted_; }
    bool Unlocked() const { return restricted_ && unlocked_; }
    // The program is held: restricted and not unlocked.
    bool Locked() const { return restricted_ && !unlocked_; }

    enum class UnlockResult { Unlocked, WrongPassword, NotConfigured };
    // `configured` is the SupervisorPassword setting: the password itself, or
    // "sha256:<salt>:<hex digest of salt + password in upper case>". The comparison ignores
    // case and takes the same time wherever the texts differ.
    UnlockResult Unlock(std::string_view typed, std::string_view configured, std::uint32_t now);
    void Lock() { unlocked_ = false; }

    // Keyboard or mouse input anywhere in the program.
    void NoteInput(std::uint32_t now) { last_input_ = now; }
    std::uint32_t LastInput() const { return last_input_; }

    enum class Tick { Nothing, Relocked, ReloadStartWorkspace };
    // The 1 s timer: what the idle time asks for now.
    Tick OnTick(std::uint32_t now);

private:
    bool restricted_ = false;
    bool unlocked_ = false;
    std::uint32_t last_input_ = 0;
};

// Compares two texts without regard to ASCII case in time that depends only on their lengths.
bool EqualsNoCaseConstantTime(std::string_view a, std::string_view b);

// The form of a SupervisorPassword setting that holds no password in clear.
std::string SupervisorPasswordDigest(std::string_view password, std::string_view salt);

} // namespace velq
