// The user's program: run limits, accepted paths, what it is told, a real run.
#include "alerts/alert_hook.h"
#include "alerts/hook_limits.h"
#include "alerts/hook_program.h"
#include "event_loop.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velq {
namespace {

// HookLimits(6, 2) allows six runs a minute overall and two per alert key; Take gets a key and a
// time in ms and returns a verdict, refilling one overall token every 10 s and one per-key token
// every 30 s.
TEST(HookLimits, PerMinuteOverallAndPerAlert) {
    using V = HookLimits::Verdict;
    HookLimits limits(6, 2);
    EXPECT_EQ(limits.Take("a", 0), V::Run);
    EXPECT_EQ(limits.Take("a", 0), V::Run);
    // The third run of "a" at time 0 exceeds its two per minute.
    EXPECT_EQ(limits.Take("a", 0), V::AlertLimit);
    for (const char* key : {"b", "c", "d", "e"})
        EXPECT_EQ(limits.Take(key, 1000), V::Run) << key;
    // Two runs of "a" and one each of b to e use all six overall tokens, so "f" is refused.
    EXPECT_EQ(limits.Take("f", 1000), V::OverallLimit);
    // A refusal takes no token; when both the overall and the per-key bucket are empty the verdict
    // is OverallLimit.
    EXPECT_EQ(limits.Take("a", 1000), V::OverallLimit) << "nothing taken by a refusal";
    // Ten seconds give the overall bucket one token back; thirty give "a" one.
    EXPECT_EQ(limits.Take("f", 11000), V::Run);
    // By 21000 "a" has had no token back since its two runs at 0; at 31000 it has one, and at
    // 32000 it is empty again.
    EXPECT_EQ(limits.Take("a", 21000), V::AlertLimit);
    EXPECT_EQ(limits.Take("a", 31000), V::Run);
    EXPECT_EQ(limits.Take("a", 32000), V::AlertLimit);
}

class HookProgramFiles : public ::testing::Test {
protected:
    // Make writes a file in the temporary folder, sets the given mode and returns its path; the
    // default text is a shell script that exits 0.
    std::string Make(const char* name, mode_t mode, const char* text = "#!/bin/sh\nexit 0\n") {
        const QString path = dir_.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        EXPECT_EQ(::chmod(path.toLocal8Bit().constData(), mode), 0);
        return path.toStdString();
    }
    QTemporaryDir dir_;
};

// CheckHookProgram returns an empty string when it accepts the program and a reason otherwise.
TEST_F(HookProgramFiles, OnlyTheUsersOwnSafeExecutables) {
    const unsigned uid = ::getuid();
    EXPECT_EQ(CheckHookProgram(Make("ok.sh", 0700), uid), "");
    // Modes 0770 and 0702 give write access to group or others and are refused, as is a file
    // without execute permission.
    EXPECT_NE(CheckHookProgram(Make("group.sh", 0770), uid), "");
    EXPECT_NE(CheckHookProgram(Make("world.sh", 0702), uid), "");
    EXPECT_NE(CheckHookProgram(Make("plain.txt", 0600), uid), "");
    EXPECT_NE(CheckHookProgram(Make("mine.sh", 0700), uid + 1), "") << "owned by another user";
    // Relative paths, folders, missing files and the empty string are all refused.
    EXPECT_NE(CheckHookProgram("relative.sh", uid), "");
    EXPECT_NE(CheckHookProgram(dir_.path().toStdString(), uid), "") << "a folder";
    EXPECT_NE(CheckHookProgram(dir_.path().toStdString() + "/missing", uid), "");
    EXPECT_NE(CheckHookProgram("", uid), "");
}

TEST_F(HookProgramFiles, RunTellsTheAlertAndLimitsRuns) {
    testing::CoreApp();
    const std::string out = (dir_.path() + "/out.txt").toStdString();
    // The script appends code, value and VELQ_SECRET, or "none" when unset, to out.txt, then
    // copies its standard input, which carries the alert as JSON.
    const std::string script =
        "#!/bin/sh\nprintf '%s|%s|%s|' \"$VELQ_ALERT_CODE\" \"$VELQ_ALERT_VALUE\" "
        "\"${VELQ_SECRET:-none}\" >> '" +
        out + "'\ncat >> '" + out + "'\n";
    TDatiAlert a;
    a.Codice = "11_ABC";
    a.Descrizione = "Caff\xe8 \"Rossi\"";
    std::vector<std::string> records;
    std::int64_t now = 0;
    // Record lines written by the hook are collected in records; now stays 0, so no limit refills
    // between the two runs.
    AlertHook hook([&](const std::string& r) { records.push_back(r); }, [&] { return now; });
    AlertHookSettings s;
    s.program = Make("hook.sh", 0700, script.c_str());
    s.per_minute = 6;
    // One run per alert per minute, so the second Run with key k is refused and returns false.
    s.per_alert_per_minute = 1;
    hook.SetSettings(s);
    // VELQ_SECRET is set in this process, but the script prints "none", so the program is not
    // given the inherited environment.
    qputenv("VELQ_SECRET", "leaked");
    EXPECT_TRUE(hook.Run("k", a, "Ultimo Prezzo > 10,0", "10,5", "2026-12-13T09:00:00"));
    EXPECT_FALSE(hook.Run("k", a, "Ultimo Prezzo > 10,0", "10,6", "2026-12-13T09:00:01"));
    // Run starts the program and returns at once; Running counts the programs still going, so the
    // wait ends when the script exits.
    ASSERT_TRUE(testing::SpinUntil([&] { return hook.Running() == 0; }, 10000));
    qunsetenv("VELQ_SECRET");
    QFile f(QString::fromStdString(out));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The JSON starts with the code; the description's single-byte letter arrives as UTF-8 and its
    // quotes escaped.
    EXPECT_TRUE(text.startsWith("11_ABC|10,5|none|{\"code\":\"11_ABC\"")) << text.constData();
    EXPECT_TRUE(text.contains("\"description\":\"Caff\xc3\xa8 \\\"Rossi\\\"\""))
        << text.constData();
    // The records must hold both the per-alert refusal and the exit code of the run that went
    // ahead.
    bool limited = false, ended = false;
    for (const std::string& r : records) {
        limited |= r.find("runs per minute of this alert") != std::string::npos;
        ended |= r.find("exit code 0") != std::string::npos;
    }
    EXPECT_TRUE(limited);
    EXPECT_TRUE(ended);
}

// A program still running after kKillAfterMs is killed; Try reports the outcome text through its
// callback and a record notes the kill.
TEST_F(HookProgramFiles, AHangingProgramIsKilled) {
    testing::CoreApp();
    std::vector<std::string> records;
    AlertHook hook([&](const std::string& r) { records.push_back(r); }, [] { return 0; });
    AlertHookSettings s;
    s.program = Make("hang.sh", 0700, "#!/bin/sh\nexec sleep 60\n");
    hook.SetSettings(s);
    std::string outcome;
    ASSERT_TRUE(hook.Try([&](const std::string& o) { outcome = o; }));
    ASSERT_TRUE(
        testing::SpinUntil([&] { return !outcome.empty(); }, AlertHook::kKillAfterMs + 5000));
    EXPECT_NE(outcome.find("Programma interrotto dopo 10 s."), std::string::npos) << outcome;
    bool recorded = false;
    for (const std::string& r : records)
        recorded |= r.find("program killed after 10 s") != std::string::npos;
    EXPECT_TRUE(recorded);
}

} // namespace
} // namespace velq
