/*
 * Tests IniFile parsing, lookups, edits, serialization and file round trips against one shared
 * sample text that uses CR LF line ends. Parse builds the object from text. Find and the Read*
 * methods look up values without regard to the case of section and key, and the first match wins.
 * The Write*, DeleteKey and EraseSection methods edit in place, and Serialize must reproduce
 * untouched lines, comments and order exactly while ending every line with CR LF. Save and Load
 * carry the same text to and from disk through the atomic-file helpers; a missing file loads as
 * empty.
 */
#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velq {
namespace {

// The sample holds a comment, a padded key and value, a line without '=', a second LoginDomain, a
// value containing '=', and a second [main] header that differs only in case. The tests below
// depend on each of these lines.
const char kSettings[] = "; velqapp settings\r\n"
                         "[Main]\r\n"
                         "LoginDomain=VLQ\r\n"
                         "  ASDefPort = 9901  \r\n"
                         "ExitConfirmation=0\r\n"
                         "no equals sign here\r\n"
                         "LoginDomain=SHADOWED\r\n"
                         "\r\n"
                         "; access servers follow\r\n"
                         "[AccessServers]\r\n"
                         "Server1=as1.example:9901\r\n"
                         "Url=http://h/p?a=b&c=d\r\n"
                         "[main]\r\n"
                         "Late=yes\r\n"
                         "DebugMode=1\r\n";

TEST(IniFile, LookupsIgnoreCaseAndFirstMatchWins) {
    const IniFile ini = IniFile::Parse(kSettings);
    EXPECT_EQ(ini.ReadString("Main", "LoginDomain"), "VLQ");
    EXPECT_EQ(ini.ReadString("MAIN", "logindomain"), "VLQ");
    EXPECT_EQ(ini.ReadInteger("main", "ASDefPort", 0), 9901); // blanks around key and value
    EXPECT_EQ(ini.ReadString("AccessServers", "Url"), "http://h/p?a=b&c=d"); // first '=' only
    // A repeated section is still the same section.
    EXPECT_TRUE(ini.ReadBool("Main", "DebugMode", false));
    EXPECT_EQ(ini.ReadString("Main", "Missing", "dflt"), "dflt");
    // A line without '=' is kept in the text but yields no key.
    EXPECT_FALSE(ini.Find("Main", "no equals sign here").has_value());
    // A key is found only in the section it belongs to.
    EXPECT_FALSE(ini.Find("AccessServers", "LoginDomain").has_value());
    // The two Main blocks count as one section, listed once at its first position under the
    // spelling of its first header.
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Main", "AccessServers"}));
    // Keys from both blocks in file order, with the duplicated LoginDomain named once.
    EXPECT_EQ(ini.Keys("main"),
              (std::vector<std::string>{"LoginDomain", "ASDefPort", "ExitConfirmation", "Late",
                                        "DebugMode"}));
    const auto values = ini.Values("Main");
    // Values keeps every entry: five distinct keys plus the second LoginDomain make six, in file
    // order LoginDomain, ASDefPort, ExitConfirmation, LoginDomain, Late, DebugMode, so index 3 is
    // the shadowed copy.
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[3], (std::pair<std::string, std::string>{"LoginDomain", "SHADOWED"}));
}

TEST(IniFile, LfAndCrLfInputReadTheSame) {
    std::string lf;
    // Removing every CR gives the LF-only form of the same text.
    for (char c : std::string(kSettings)) {
        if (c != '\r')
            lf += c;
    }
    const IniFile a = IniFile::Parse(kSettings);
    const IniFile b = IniFile::Parse(lf);
    for (const auto& section : a.Sections()) {
        EXPECT_EQ(a.Values(section), b.Values(section)) << section;
    }
    // Saving writes CR LF whatever came in: the untouched text is the same file again.
    EXPECT_EQ(b.Serialize(), kSettings);
    EXPECT_EQ(a.Serialize(), kSettings);
}

TEST(IniFile, EdgeLinesAndPartialText) {
    // Starts with a UTF-8 byte-order mark, which must not stop [Main] from being read as a header.
    const IniFile ini = IniFile::Parse("\xEF\xBB\xBF[Main]\n"
                                       "key=\n"
                                       "=orphan value\n"
                                       "[Broken\n"
                                       "after=broken header\n"
                                       "; k=commented\n"
                                       "  [ Spaced ]  trailing\n"
                                       "x = \"quoted\" \n"
                                       "last=no line end");
    EXPECT_TRUE(ini.SectionExists("Main"));
    // An empty value is present and empty, unlike a missing key, which gives no value.
    EXPECT_EQ(ini.Find("Main", "key"), std::string());
    EXPECT_EQ(ini.Values("Main").size(), 2u); // key= and after= (a "[Broken" line is no header)
    EXPECT_EQ(ini.ReadString("Main", "after"), "broken header");
    // A line starting with ';' is a comment even when it contains '='.
    EXPECT_FALSE(ini.Find("Main", "; k").has_value());
    EXPECT_EQ(ini.ReadString("Spaced", "x"), "\"quoted\""); // values are verbatim
    // The padded header with text after ']' still names section Spaced. The final line has no line
    // end and is still read.
    EXPECT_EQ(ini.ReadString("Spaced", "last"), "no line end");
}

TEST(IniFile, TypedReads) {
    const IniFile ini = IniFile::Parse("[T]\n"
                                       "zero=0\none=1\nminus=-1\nseven=7\nhex=0x1F\ndollar=$10\n"
                                       "True=true\nOff=off\nword=maybe\nempty=\n"
                                       "float=12.5\ncomma=12,5\nbig=99999999999999999999\n");
    const struct {
        const char* key;
        bool fallback;
        bool expected;
    } bools[] = {
        {"zero", true, false},  {"one", false, true},    {"minus", false, true},
        {"seven", false, true}, {"hex", false, true},    {"True", false, true},
        {"Off", true, false},   {"word", true, true},    {"word", false, false},
        {"empty", true, true},  {"missing", true, true},
    };
    // As the rows show, numbers read as true when non-zero (minus, seven and hex), the words true
    // and off are recognized, and an unrecognized value, an empty value or a missing key returns
    // the fallback.
    for (const auto& c : bools) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadBool("T", c.key, c.fallback), c.expected);
    }
    EXPECT_EQ(ini.ReadInteger("T", "minus", 0), -1);
    // 0x1F reads as 31.
    EXPECT_EQ(ini.ReadInteger("T", "hex", 0), 31);
    // A leading '$' also marks hexadecimal: $10 is 16.
    EXPECT_EQ(ini.ReadInteger("T", "dollar", 0), 16);
    EXPECT_EQ(ini.ReadInteger("T", "word", -5), -5);
    EXPECT_EQ(ini.ReadInteger("T", "big", -5), -5); // overflow reads as missing
    EXPECT_EQ(ini.ReadFloat("T", "float", 0), 12.5);
    // A decimal comma is not accepted, so the fallback comes back.
    EXPECT_EQ(ini.ReadFloat("T", "comma", -1), -1);
}

TEST(IniFile, WritesKeepCommentsAndOrder) {
    IniFile ini = IniFile::Parse(kSettings);
    ini.WriteString("MAIN", "logindomain", "ALT"); // replaces the first copy, keeps its spelling
    ini.WriteBool("Main", "NewFlag", true);        // after the last key of the first block
    ini.WriteInteger("Monitor", "Level", 3);       // missing section: created at the end
    ini.WriteFloat("Monitor", "Ratio", 0.25);
    // NewFlag=1 goes in before the blank line and the comment that end the first Main block. The
    // later [main] block is left alone, and Ratio is written as its short text 0.25.
    EXPECT_EQ(ini.Serialize(), "; velqapp settings\r\n"
                               "[Main]\r\n"
                               "LoginDomain=ALT\r\n"
                               "  ASDefPort = 9901  \r\n"
                               "ExitConfirmation=0\r\n"
                               "no equals sign here\r\n"
                               "LoginDomain=SHADOWED\r\n"
                               "NewFlag=1\r\n"
                               "\r\n"
                               "; access servers follow\r\n"
                               "[AccessServers]\r\n"
                               "Server1=as1.example:9901\r\n"
                               "Url=http://h/p?a=b&c=d\r\n"
                               "[main]\r\n"
                               "Late=yes\r\n"
                               "DebugMode=1\r\n"
                               "[Monitor]\r\n"
                               "Level=3\r\n"
                               "Ratio=0.25\r\n");
    // Parsing the serialized text again reads back every edit, still without regard to case.
    const IniFile again = IniFile::Parse(ini.Serialize());
    EXPECT_EQ(again.ReadString("Main", "LoginDomain"), "ALT");
    EXPECT_TRUE(again.ReadBool("Main", "NewFlag", false));
    EXPECT_EQ(again.ReadFloat("monitor", "ratio", 0), 0.25);
}

TEST(IniFile, WriteIntoEmptyAndGlobalSection) {
    IniFile ini;
    ini.WriteString("Main", "A", "1");
    // Writing into a section that does not exist, in an empty object, creates the header.
    EXPECT_EQ(ini.Serialize(), "[Main]\r\nA=1\r\n");
    // The empty section name stands for keys before any header, which are written at the top.
    ini.WriteString("", "Global", "g");
    EXPECT_EQ(ini.Serialize(), "Global=g\r\n[Main]\r\nA=1\r\n");
    EXPECT_EQ(IniFile::Parse(ini.Serialize()).ReadString("", "global"), "g");

    // A file that starts with a byte-order mark keeps it first, so its header still reads.
    IniFile bom = IniFile::Parse("\xEF\xBB\xBF[Main]\r\nA=1\r\n");
    bom.WriteString("", "Global", "g");
    // The global key goes in after the byte-order mark, not before it.
    EXPECT_EQ(bom.Serialize(), "\xEF\xBB\xBFGlobal=g\r\n[Main]\r\nA=1\r\n");
    EXPECT_EQ(IniFile::Parse(bom.Serialize()).ReadString("Main", "A"), "1");
}

TEST(IniFile, LineBreaksCannotForgeKeys) {
    IniFile ini;
    // The value contains CR LF and a header line. After serializing and parsing again, Main must
    // hold only this one key, so the embedded line breaks never become lines of their own.
    ini.WriteString("Main", "UId", "mario\r\n[Main]\r\nPw=stolen");
    const IniFile again = IniFile::Parse(ini.Serialize());
    EXPECT_FALSE(again.ValueExists("Main", "Pw"));
    EXPECT_EQ(again.Values("Main").size(), 1u);
}

TEST(IniFile, DeleteAndErase) {
    IniFile ini = IniFile::Parse(kSettings);
    ini.DeleteKey("main", "LOGINDOMAIN"); // both copies: the shadowed one must not come back
    EXPECT_FALSE(ini.ValueExists("Main", "LoginDomain"));
    EXPECT_TRUE(ini.ValueExists("Main", "ASDefPort"));
    ini.EraseSection("MAIN"); // both blocks, their stray lines included
    EXPECT_FALSE(ini.SectionExists("Main"));
    EXPECT_EQ(ini.Sections(), std::vector<std::string>{"AccessServers"});
    // The leading comment stays. The blank line and the comment before [AccessServers] disappear
    // with the first Main block because they lay inside it.
    EXPECT_EQ(ini.Serialize(), "; velqapp settings\r\n"
                               "[AccessServers]\r\n"
                               "Server1=as1.example:9901\r\n"
                               "Url=http://h/p?a=b&c=d\r\n");
}

TEST(IniFile, SaveAndLoad) {
    test::TempDir dir;
    const auto path = dir.path() / "velqapp.ini";
    IniFile loaded;
    std::string error;
    ASSERT_TRUE(IniFile::Load(path, loaded, &error)) << error; // missing file: empty
    EXPECT_TRUE(loaded.Sections().empty());

    IniFile ini = IniFile::Parse(kSettings);
    ini.WriteString("Main", "Instance", "2");
    ASSERT_TRUE(ini.Save(path, &error)) << error;
    ASSERT_TRUE(IniFile::Load(path, loaded, &error)) << error;
    // Loading what Save wrote gives back the same text.
    EXPECT_EQ(loaded.Serialize(), ini.Serialize());
    EXPECT_EQ(loaded.ReadString("main", "instance"), "2");

    // A folder where the file should be is an error, not an empty file.
    EXPECT_FALSE(IniFile::Load(dir.path(), loaded, &error));
    EXPECT_FALSE(error.empty());
}

TEST(IniFile, UnreadableFileIsAnError) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    test::TempDir dir;
    const auto path = dir.path() / "settings.ini";
    ASSERT_TRUE(WriteFileAtomically(path, "[Main]\r\nA=1\r\n", nullptr));
    // Mode 0 removes every permission, so opening the file fails. The file exists, so this is not
    // treated as the missing-file case.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    IniFile loaded;
    std::string error;
    EXPECT_FALSE(IniFile::Load(path, loaded, &error));
    EXPECT_NE(error.find("settings.ini"), std::string::npos);
}

} // namespace
} // namespace velq
