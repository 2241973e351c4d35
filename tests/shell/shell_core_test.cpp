// Command line, macros, scrambler, user token, folders and the credential file.
#include "shell/app_folders.h"
#include "shell/command_line.h"
#include "shell/credential_store.h"
#include "shell/macros.h"
#include "shell/scrambler.h"
#include "shell/single_instance.h"
#include "base/user_token.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(CommandLine, Options) {
    // Option names match in any case and quotes around a value are removed. $(progpath) becomes
    // the program folder passed as the second argument. Bare arguments name the settings file, and
    // the last one wins over "first.ini".
    const auto cl = ParseCommandLine({"/loadscenario=\"My Scen\"", "/SETTINGS=$(progpath)cfg",
                                      "/ForcedAccount=bob@DOM:p:w@x", "\"first.ini\"", "last.ini"},
                                     "/opt/velq/");
    EXPECT_EQ(cl.scenario_to_load, "My Scen");
    EXPECT_EQ(*cl.settings_folder, "/opt/velq/cfg");
    EXPECT_TRUE(cl.forced_account);
    // "bob@DOM:p:w@x" is split at the first '@' and then at the first ':' after it, so the
    // password keeps its later ':' and '@'.
    EXPECT_EQ(cl.forced_user, "bob");
    EXPECT_EQ(cl.forced_domain, "DOM");
    EXPECT_EQ(cl.forced_password, "p:w@x");
    EXPECT_EQ(*cl.settings_file, "last.ini");

    // Without an '@' the whole value is the user, and domain and password stay empty.
    const auto no_at = ParseCommandLine({"/ForcedAccount=justuser"}, "/");
    EXPECT_EQ(no_at.forced_user, "justuser");
    EXPECT_TRUE(no_at.forced_domain.empty());
    EXPECT_TRUE(no_at.forced_password.empty());
}

TEST(Macros, KnownReplacedEverywhereUnknownKept) {
    MacroContext c;
    c.prog_dir = "C:\\p\\";
    c.user_id = "bob";
    c.domain = "VLQ";
    c.qzs_id = "Q";
    c.today_ddmmyyyy = "01022026";
    c.user_token_constant = "ABCDEFG";
    // Each occurrence of a known macro is replaced, and $(LANG) gives "IT" although the context
    // sets no language. $(NOPE) and, in this context, $(WEB_DATA_SERVER_ADDRESS) are left as
    // written.
    EXPECT_EQ(
        ExpandMacros("$(USERID)/$(USERID)@$(DOMAIN)$(LANG) $(NOPE) $(WEB_DATA_SERVER_ADDRESS)", c),
        "bob/bob@VLQIT $(NOPE) $(WEB_DATA_SERVER_ADDRESS)");
    // Backslashes of the program folder come out as forward slashes.
    EXPECT_EQ(ExpandMacros("$(PROGDIR)x", c), "C:/p/x");
    // "Q" is Base64-encoded to "UQ==" and then percent-encoded to "UQ%3D%3D".
    EXPECT_EQ(ExpandMacros("$(QZSID)", c), "UQ%3D%3D");
    EXPECT_EQ(ExpandMacros("$(userid)", c), "$(userid)"); // case-sensitive
    // The encrypted user decodes with the date followed by the token constant as key, and gives
    // the user id with a "0" in front.
    const std::string enc = ExpandMacros("$(ENCRYPTEDUSER)", c);
    const auto back = DecodeUserToken(enc, "01022026ABCDEFG");
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.text, "0bob");
    // What the user typed or the service sent is encoded, and never expanded a second time.
    c.user_id = "mario rossi&x=$(DIGEST)";
    c.domain = "V/L";
    c.digest = "D";
    c.private_profile = "\xFB\xEF"; // Base64 "++8="
    // Every inserted value is percent-encoded: blank %20, '&' %26, '=' %3D, '$' %24, '(' %28, ')'
    // %29, '/' %2F, '+' %2B. A trailing "$(" with no name is kept.
    EXPECT_EQ(ExpandMacros("u=$(USERID)&d=$(DOMAIN)&p=$(PRIVPROF)&$(DIGEST)$(", c),
              "u=mario%20rossi%26x%3D%24%28DIGEST%29&d=V%2FL&p=%2B%2B8%3D&D$(");
    // Only the inner $(LANG) is a macro: the outer "$(" stays text, and the "$(IT)" it builds is
    // not expanded again.
    EXPECT_EQ(ExpandMacros("$($(LANG))", c), "$(IT)");
    // For a page that is not the service's: the user and the session stay out of the address.
    EXPECT_EQ(ExpandMacros("https://x/?e=$(QZSID)&u=$(USERID)&k=$(ENCRYPTEDUSER)&g=$(DIGEST)"
                           "&l=$(LANG)",
                           c, false),
              "https://x/?e=&u=&k=&g=&l=IT");
    // With no options set, the ticker text lists the default value of every option.
    EXPECT_EQ(TickerOptionsText({}), "ticker_theme=light&ticker_name=0&ticker_time=0&"
                                     "ticker_row1=ftsemib&ticker_row2=itallshare&ticker_logo=1");
}

TEST(Scrambler, RoundTripAndClearValues) {
    // The empty text and bytes outside ASCII must also survive; every scrambled form starts with
    // '#'.
    for (const std::string text : {"", "p", "a longer pass\xE8word with bytes \x01\xFF"}) {
        const std::string s = ScrambleText(text);
        EXPECT_EQ(s.front(), '#');
        EXPECT_EQ(UnscrambleText(s), text);
    }
    // The optional second argument is a key, so the same text scrambles differently under another
    // key.
    EXPECT_NE(ScrambleText("secret"), ScrambleText("secret", "otherkey"));
    // A value without the '#' mark, or one whose rest does not decode, comes back unchanged, so a
    // password typed in clear in the settings still works.
    EXPECT_EQ(UnscrambleText("typed in clear"), "typed in clear");
    EXPECT_EQ(UnscrambleText("#not base64!"), "#not base64!");
}

TEST(UserToken, RoundTripLengthAndTamperCheck) {
    const std::string t = EncodeUserToken("hello", "key");
    // Eight hex characters plus two per byte of text: "hello" has 5 bytes, so 8 + 10 = 18, all
    // upper-case hex.
    EXPECT_EQ(t.size(), 8u + 2 * 5);
    EXPECT_EQ(t.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    auto d = DecodeUserToken(t, "key");
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.text, "hello");
    std::string bad = t;
    // Changing one character after the first eight, using the wrong key, a too-short text or
    // non-hex characters each make the token invalid.
    bad[9] = bad[9] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(DecodeUserToken(bad, "key").valid);
    EXPECT_FALSE(DecodeUserToken(t, "other").valid);
    EXPECT_FALSE(DecodeUserToken("12", "key").valid);
    EXPECT_FALSE(DecodeUserToken("zz345678AB", "key").valid);
}

// One QCoreApplication for the whole test process, built on the first call; argc and argv are
// static because Qt keeps referring to them for the life of the application.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

TEST(Folders, SettingsFolderAndDerivedPaths) {
    App();
    QTemporaryDir tmp;
    // The folder does not exist yet: ResolveFolders has to create both levels.
    const std::string base = tmp.path().toStdString() + "/sub/dir";
    AppFolders f;
    std::string why;
    ASSERT_TRUE(
        ResolveFolders(ParseCommandLine({"/Settings=" + base + "/"}, "/p/"), "/p/", f, why));
    EXPECT_EQ(f.work_dir, base);
    EXPECT_EQ(f.private_dir, base);
    EXPECT_EQ(f.settings_file, base + "/velqapp.ini");
    EXPECT_EQ(f.log_file, base + "/velqapp.log");
    EXPECT_EQ(QFile::permissions(QString::fromStdString(base)) & 0x0077, 0); // group/other: none
    // An empty user gives the base folder itself, and "bob" with true gives a subfolder named
    // after the user.
    EXPECT_EQ(f.UserDir("", false), base);
    EXPECT_EQ(f.UserDir("bob", true), base + "/bob");
    ASSERT_TRUE(EnsureUserFolders(f.UserDir("bob", false), why));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(base + "/bob/scenari")));
}

TEST(CredentialStore, FileFallbackIsUserOnlyAndNotInClear) {
    App();
    QTemporaryDir tmp;
    const std::string path = tmp.path().toStdString() + "/credentials";
    // ReadFile on a file that does not exist yet gives an empty optional rather than failing the
    // write that follows.
    CredentialStore store(path, "k", false);
    ASSERT_FALSE(store.ReadFile("_A"));
    ASSERT_TRUE(store.WriteFile("_A", {"bob", "s3cret"}));
    // A second key in the same file must not overwrite the first entry.
    ASSERT_TRUE(store.WriteFile("_B", {"eve", "other"}));
    const auto a = store.ReadFile("_A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->user_id, "bob");
    EXPECT_EQ(a->password, "s3cret");
    EXPECT_EQ(store.ReadFile("_B")->user_id, "eve");
    QFile f(QString::fromStdString(path));
    // The file may be read and written only by its owner, and the stored password must not appear
    // as plain bytes.
    EXPECT_EQ(f.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadUser | QFileDevice::WriteUser);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("s3cret"));
}

// A restart hands every argument over as it was, blanks included; a program that cannot start
// is reported, not ignored.
TEST(Restart, ArgumentsKeepTheirBlanksAndFailuresAreReported) {
    QTemporaryDir dir;
    const QString out = dir.path() + "/args.txt";
    // sh -c takes the path as $0 and the rest as $@, and printf writes each argument on its own
    // line, so blanks and quotes show up exactly as handed over.
    ASSERT_TRUE(RestartProgram(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$@\" > \"$0\""),
                                out, QStringLiteral("/Settings=/tmp/a b"),
                                QStringLiteral("/LoadScenario=\"x y\"")}));
    QFile f(out);
    QElapsedTimer t;
    t.start();
    // The started program may not have written anything yet when RestartProgram returns, so the
    // test polls for up to five seconds.
    while (t.elapsed() < 5000 && (!f.exists() || f.size() == 0))
        QThread::msleep(20);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("/Settings=/tmp/a b\n/LoadScenario=\"x y\"\n"));
    EXPECT_FALSE(RestartProgram(dir.path() + "/no-such-program", {}));
}

} // namespace
} // namespace velq
