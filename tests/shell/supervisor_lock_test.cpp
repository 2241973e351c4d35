// The supervisor lock of a restricted account: passwords, idle re-lock, idle reload.
#include "shell/supervisor_lock.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using Result = SupervisorLock::UnlockResult;

// The digest has the form "sha256:<salt>:..." and never contains the password. "segreto42" unlocks
// a digest made from "Segreto42", so case is ignored with a digest too. A "sha256:" value without
// a second ':' counts as no setting, and an empty setting unlocks nobody.
TEST(SupervisorLock, PasswordsInClearOrAsDigest) {
    const std::string digest = SupervisorPasswordDigest("Segreto42", "sale");
    struct Case {
        const char* what;
        std::string typed, configured;
        Result expected;
    };
    const Case cases[] = {
        {"same text", "Segreto42", "Segreto42", Result::Unlocked},
        {"case is ignored", "sEGRETO42", "Segreto42", Result::Unlocked},
        {"a prefix is not enough", "Segreto4", "Segreto42", Result::WrongPassword},
        {"longer is not enough", "Segreto421", "Segreto42", Result::WrongPassword},
        {"empty typed", "", "Segreto42", Result::WrongPassword},
        {"no setting: nobody unlocks", "", "", Result::NotConfigured},
        {"digest", "segreto42", digest, Result::Unlocked},
        {"digest, wrong password", "Segreto43", digest, Result::WrongPassword},
        {"digest without its salt separator", "x", "sha256:abc", Result::NotConfigured},
    };
    for (const Case& c : cases) {
        SupervisorLock lock;
        lock.SetRestricted(true);
        EXPECT_EQ(lock.Unlock(c.typed, c.configured, 0), c.expected) << c.what;
        // Any result other than Unlocked must leave the lock closed.
        EXPECT_EQ(lock.Locked(), c.expected != Result::Unlocked) << c.what;
    }
    EXPECT_EQ(digest.rfind("sha256:sale:", 0), 0u);
    EXPECT_EQ(digest.find("Segreto42"), std::string::npos);
}

// Times are milliseconds. The relock comes at 110'000, 60'000 ms after the last input at 50'000.
// The reload is also counted from that input, kReloadIdleMs after it, and is reported once before
// the idle time starts over.
TEST(SupervisorLock, IdleTimeRelocksThenReloadsTheStartWorkspace) {
    using Tick = SupervisorLock::Tick;
    SupervisorLock lock;
    EXPECT_EQ(lock.OnTick(10'000'000), Tick::Nothing); // not restricted: never acts
    lock.SetRestricted(true);
    lock.NoteInput(0);
    ASSERT_EQ(lock.Unlock("pw", "pw", 1000), Result::Unlocked);
    EXPECT_EQ(lock.OnTick(60'999), Tick::Nothing);
    lock.NoteInput(50'000); // input keeps it open
    EXPECT_EQ(lock.OnTick(61'000), Tick::Nothing);
    EXPECT_EQ(lock.OnTick(110'000), Tick::Relocked);
    EXPECT_TRUE(lock.Locked());
    EXPECT_EQ(lock.OnTick(50'000 + SupervisorLock::kReloadIdleMs - 1), Tick::Nothing);
    EXPECT_EQ(lock.OnTick(50'000 + SupervisorLock::kReloadIdleMs), Tick::ReloadStartWorkspace);
    // The idle time starts over: the next reload is half an hour later, not every second.
    EXPECT_EQ(lock.OnTick(50'000 + SupervisorLock::kReloadIdleMs + 1000), Tick::Nothing);
    // The tick counter wraps after 49 days; the idle time is still right.
    lock.NoteInput(0xFFFF'FF00u);
    EXPECT_EQ(lock.OnTick(0x100u), Tick::Nothing);
}

// An embedded NUL counts as a character, so "ab\0" and "ab" differ in length and never match; two
// empty strings are equal.
TEST(SupervisorLock, ConstantTimeComparisonIgnoresCaseOnly) {
    EXPECT_TRUE(EqualsNoCaseConstantTime("AbC", "aBc"));
    EXPECT_FALSE(EqualsNoCaseConstantTime("abc", "abd"));
    EXPECT_FALSE(EqualsNoCaseConstantTime(std::string_view("ab\0", 3), "ab"));
    EXPECT_TRUE(EqualsNoCaseConstantTime("", ""));
}

} // namespace
} // namespace velq
