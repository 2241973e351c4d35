// FILE lines, the receiver's checks and destinations, and the upload and URL forms.
#include "base/base64.h"
#include "service/file_destination.h"
#include "service/file_lines.h"
#include "service/file_receiver.h"
#include "service/file_refresh.h"
#include "service/web_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/time.h>
#include <unistd.h>

namespace velq {
namespace {

namespace fs = std::filesystem;

// Makes a unique folder and removes it with all its content on destruction; the error_code
// overload keeps the destructor from throwing.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/velq_files_XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Feeds lines; returns the results of transfers that ended.
std::vector<FileRxResult> FeedAll(TFileRx& rx, const std::vector<std::string>& lines) {
    // Each line must parse, and one that doesn't is reported and skipped. Only Feed calls that end
    // a transfer yield a result.
    std::vector<FileRxResult> out;
    for (const std::string& l : lines) {
        const auto parsed = ParseFileLine(l);
        EXPECT_TRUE(parsed.has_value()) << l;
        if (parsed)
            if (auto r = rx.Feed(*parsed))
                out.push_back(std::move(*r));
    }
    return out;
}

TEST(FileLines, ParsesTheFourFormsAndRefusesOthers) {
    // The name is trimmed at both ends but keeps inner spaces; the number follows the last "|".
    auto b = ParseFileLine("FILE-BEGIN  a b.txt |3");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, FileLineKind::Begin);
    EXPECT_EQ(b->name, "a b.txt");
    EXPECT_EQ(b->number, 3);
    auto c = ParseFileLine("FILE:x|2|QUJD");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, FileLineKind::Chunk);
    EXPECT_EQ(c->name, "x");
    EXPECT_EQ(c->number, 2);
    EXPECT_EQ(c->data, "QUJD");
    // A count that is not a number gives -1 rather than refusing the line.
    auto e = ParseFileLine("FILE-END x|zz");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, -1);
    auto err = ParseFileLine("FILE-ERROR  not found ");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->data, "not found");
    EXPECT_FALSE(ParseFileLine("file-begin x|1")); // exact case
    EXPECT_FALSE(ParseFileLine("FILES x"));
    // SplitTag takes a leading "{...}" and drops the space after it; a missing closing brace or a
    // missing leading brace gives nothing.
    auto tagged = SplitTag("{GTBA-a-1234} FILE-END x|0");
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->tag, "{GTBA-a-1234}");
    EXPECT_EQ(tagged->rest, "FILE-END x|0");
    EXPECT_FALSE(SplitTag("{no end"));
    EXPECT_FALSE(SplitTag("FILE-END x|0"));
}

// A file is written only when chunks 1..N arrive once each, in order, under the BEGIN name, with
// an END count equal to BEGIN's. Every failure leaves no file and nothing pending, and an ordinary
// name lands in "cache".
TEST(FileReceiver, ChunkRunsWriteOnlyACompleteOrderedFile) {
    const std::string a = Base64Encode("aa"), b = Base64Encode("bb"), c = Base64Encode("cc");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool written;
    } cases[] = {
        {"1,2,3", {"FILE-BEGIN x.pdf|3", "FILE:x.pdf|1|" + a, "FILE:x.pdf|2|" + b,
                   "FILE:x.pdf|3|" + c, "FILE-END x.pdf|3"}, true},
        {"1,2,2", {"FILE-BEGIN x.pdf|3", "FILE:x.pdf|1|" + a, "FILE:x.pdf|2|" + b,
                   "FILE:x.pdf|2|" + b, "FILE:x.pdf|3|" + c, "FILE-END x.pdf|3"}, false},
        {"wrong name", {"FILE-BEGIN x.pdf|1", "FILE:y.pdf|1|" + a, "FILE-END x.pdf|1"}, false},
        {"END count differs", {"FILE-BEGIN x.pdf|2", "FILE:x.pdf|1|" + a, "FILE:x.pdf|2|" + b,
                               "FILE-END x.pdf|3"}, false},
        {"fewer chunks than announced", {"FILE-BEGIN x.pdf|3", "FILE:x.pdf|1|" + a,
                                         "FILE-END x.pdf|1"}, false},
        {"chunk beyond the announced count", {"FILE-BEGIN x.pdf|1", "FILE:x.pdf|1|" + a,
                                              "FILE:x.pdf|2|" + b, "FILE-END x.pdf|2"}, false},
        {"bad Base64", {"FILE-BEGIN x.pdf|1", "FILE:x.pdf|1|!!!!", "FILE-END x.pdf|1"}, false},
        {"new BEGIN restarts clean", {"FILE-BEGIN x.pdf|2", "FILE:x.pdf|1|" + c,
                                      "FILE-BEGIN x.pdf|2", "FILE:x.pdf|1|" + a,
                                      "FILE:x.pdf|2|" + b, "FILE-END x.pdf|2"}, true},
        {"empty file", {"FILE-BEGIN x.pdf|0", "FILE-END x.pdf|0"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        TFileRx rx(dir.Path());
        const auto results = FeedAll(rx, k.lines);
        const fs::path target = dir.Path() / "cache" / "x.pdf";
        EXPECT_EQ(fs::exists(target), k.written);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back().ok, k.written) << results.back().error;
        // Five lines mean chunks a, b and c, giving "aabbcc". The six-line restart gives "aabb"
        // because chunk c before the second BEGIN is discarded. The two-line empty file is skipped
        // here.
        if (k.written && k.lines.size() > 2)
            EXPECT_EQ(Read(target), "aabb" + std::string(k.lines.size() == 5 ? "cc" : ""));
        EXPECT_EQ(rx.Pending(), 0u);
    }
}

// Transfers are kept apart by name, so interleaved chunks don't mix; abi.txt goes to the base
// folder, not to "cache".
TEST(FileReceiver, InterleavedFilesAreBothWritten) {
    TempDir dir;
    TFileRx rx(dir.Path());
    const auto r = FeedAll(rx, {"FILE-BEGIN a.txt|1", "FILE-BEGIN abi.txt|1",
                            "FILE:abi.txt|1|" + Base64Encode("banks"),
                            "FILE:a.txt|1|" + Base64Encode("A"), "FILE-END a.txt|1",
                            "FILE-END abi.txt|1"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].ok && r[1].ok);
    EXPECT_EQ(Read(dir.Path() / "cache" / "a.txt"), "A");
    EXPECT_EQ(Read(dir.Path() / "abi.txt"), "banks");
}

// A backslash path becomes folders, and known page and list names are lowercased into the base;
// other names go to "cache". "..", absolute paths, forward slashes, empty segments, a bare
// separator and control characters are refused with a reason.
TEST(FileReceiver, DestinationsStayInsideTheBaseFolder) {
    TempDir dir;
    const fs::path base = dir.Path();
    struct Case {
        const char* name;
        std::optional<fs::path> expected;
    } cases[] = {
        {"\\grafici\\x.chd", base / "grafici" / "x.chd"},
        {"Profilo.HTML", base / "Profilo.html"},
        {"PROFONDITA.html", base / "profondita.html"},
        {"Abi.TXT", base / "abi.txt"},
        {"x.pdf", base / "cache" / "x.pdf"},
        {"\\..\\x", std::nullopt},
        {"\\grafici\\..\\..\\x", std::nullopt},
        {"..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"a/b", std::nullopt},
        {"\\", std::nullopt},
        {"\\a\\\\b", std::nullopt},
        {"x\x01", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string why;
        const auto got = FileDestination(base, k.name, &why);
        EXPECT_EQ(got, k.expected);
        if (!k.expected)
            EXPECT_FALSE(why.empty());
    }
}

TEST(FileReceiver, LinkedFolderLeadingOutsideIsRefused) {
    TempDir dir, outside;
    // "grafici" is a link to a folder outside the base, so the check must follow links and not
    // just the names.
    fs::create_directory_symlink(outside.Path(), dir.Path() / "grafici");
    TFileRx rx(dir.Path());
    const auto r = FeedAll(rx, {"FILE-BEGIN \\grafici\\x.chd|1",
                            "FILE:\\grafici\\x.chd|1|" + Base64Encode("x"),
                            "FILE-END \\grafici\\x.chd|1"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].ok);
    EXPECT_FALSE(fs::exists(outside.Path() / "x.chd"));
}

TEST(FileReceiver, TaggedReceiverWritesOnlyTheNameItAskedFor) {
    TempDir dir;
    // A receiver bound to one name fails a BEGIN for any other name at once and writes nothing for
    // it.
    TFileRx rx(dir.Path(), std::string("\\web-cache\\a.scx"));
    auto r = FeedAll(rx, {"FILE-BEGIN \\web-cache\\b.scx|1"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].ok);
    r = FeedAll(rx, {"FILE-BEGIN \\web-cache\\a.scx|1", "FILE:\\web-cache\\a.scx|1|" + Base64Encode("s"),
                 "FILE-END \\web-cache\\a.scx|1"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].ok);
    EXPECT_EQ(Read(dir.Path() / "web-cache" / "a.scx"), "s");
    EXPECT_FALSE(fs::exists(dir.Path() / "web-cache" / "b.scx"));
}

TEST(FileReceiver, SizeCapAndServerErrorEndTheTransfer) {
    TempDir dir;
    TFileRx rx(dir.Path(), {}, 4096);
    auto r = FeedAll(rx, {"FILE-BEGIN big|4"}); // 4 chunks may carry more than 4096 bytes
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].ok);
    const std::string chunk = Base64Encode(std::string(2048, 'x'));
    // BEGIN|3 is accepted, and the transfer ends with the size error before any END once the
    // 2048-byte chunks push the total past 4096.
    r = FeedAll(rx, {"FILE-BEGIN big|3", "FILE:big|1|" + chunk, "FILE:big|2|" + chunk,
                 "FILE:big|3|" + chunk});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].error, "file troppo grande: big");
    // FILE-ERROR ends the open transfer, marks it as a server error and leaves nothing pending.
    r = FeedAll(rx, {"FILE-BEGIN a|1", "FILE-ERROR no such object"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].server_error);
    EXPECT_EQ(r[0].error, "Error on Server \"no such object\"");
    EXPECT_EQ(rx.Pending(), 0u);
}

TEST(FileReceiver, AFailedWriteKeepsThePreviousFile) {
    TempDir dir;
    fs::create_directories(dir.Path() / "cache");
    {
        std::ofstream(dir.Path() / "cache" / "k.txt") << "old";
    }
    // A read-only "cache" makes the write fail. Permissions are restored before any assertion so
    // TempDir can still remove the folder.
    fs::permissions(dir.Path() / "cache", fs::perms::owner_read | fs::perms::owner_exec);
    TFileRx rx(dir.Path());
    const auto r = FeedAll(rx, {"FILE-BEGIN k.txt|1", "FILE:k.txt|1|" + Base64Encode("new"),
                            "FILE-END k.txt|1"});
    fs::permissions(dir.Path() / "cache", fs::perms::owner_all);
    ASSERT_EQ(r.size(), 1u);
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(r[0].ok);
        EXPECT_FALSE(r[0].error.empty());
        EXPECT_EQ(Read(dir.Path() / "cache" / "k.txt"), "old");
    }
}

// The chunk count is the size divided by 2048, rounded up: 0→0, 2048→1, 2049→2, 4097→3. The last
// byte is 'z' so a lost or cut final chunk shows in the joined text.
TEST(Uploads, ChunkCountsFollowThe2048ByteBlocks) {
    struct Case {
        std::size_t size;
        std::size_t chunks;
    } cases[] = {{0, 0}, {2048, 1}, {2049, 2}, {4097, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        std::string content(k.size, 'q');
        if (k.size > 0)
            content.back() = 'z';
        const auto lines = PutFileLines("{SSCE-a-1}", "a", content, "http://w/u");
        ASSERT_EQ(lines.size(), k.chunks + 2);
        // BEGIN carries the chunk count, chunks are numbered from 1 with Base64 data, and END
        // repeats the count and adds the URL.
        EXPECT_EQ(lines.front(), "{SSCE-a-1}PUTFILE-BEGIN a|" + std::to_string(k.chunks));
        EXPECT_EQ(lines.back(), "{SSCE-a-1}PUTFILE-END a|" + std::to_string(k.chunks) + "|http://w/u");
        std::string joined;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            const std::string prefix = "{SSCE-a-1}PUTFILE:a|" + std::to_string(i) + "|";
            ASSERT_EQ(lines[i].rfind(prefix, 0), 0u);
            joined += *Base64Decode(lines[i].substr(prefix.size()));
        }
        EXPECT_EQ(joined, content);
    }
}

TEST(Uploads, NamesAreEncodedAsCp1252BytesAndGuardedOnTheLine) {
    struct Case {
        std::string name;
        const char* encoded;
    } cases[] = {
        {"\xE8", "%E8"}, {"a&b", "a%26b"}, {"a b", "a%20b"}, {"~x", "%7Ex"},
        {"Az09-._", "Az09-._"}, {"a/b", "a%2Fb"},
    };
    // Every byte except letters, digits, '-', '.' and '_' is percent-encoded, '~' and '/'
    // included. 0xE8 stays the single escape "%E8", a cp1252 byte rather than UTF-8.
    for (const Case& k : cases)
        EXPECT_EQ(UrlEncodeName(k.name), k.encoded) << k.name;
    // "|", "}" and a "..\\" climb are refused on the line; a space is allowed.
    EXPECT_FALSE(IsWireSafeName("a|b"));
    EXPECT_FALSE(IsWireSafeName("}"));
    EXPECT_FALSE(IsWireSafeName("..\\x"));
    EXPECT_TRUE(IsWireSafeName("Mia tabella"));
    // TagNamePart drops backslashes, spaces, "|" and "}" but keeps the dot.
    EXPECT_EQ(TagNamePart("\\web-cache\\Scenari list|}.x"), "web-cacheScenarilist.x");
    // Server, command name and request parameters are filled in by WebDataUrl, and the passed
    // function expands what is left; here it puts "Q" in place of the session placeholder.
    EXPECT_EQ(WebDataUrl("$(WEB_DATA_SERVER_ADDRESS)/UserData/$(COMMAND_NAME).ashx?eid=$(QZSID)"
                         "$(REQUESTPARAMS)",
                         "http://127.0.0.1:5", "GetObject", "&objType=scenario&objKey=a%20b",
                         [](std::string_view s) {
                             return std::string(s).replace(std::string(s).find("$(QZSID)"), 8, "Q");
                         }),
              "http://127.0.0.1:5/UserData/GetObject.ashx?eid=Q&objType=scenario&objKey=a%20b");
}

TEST(FileRefresh, TodaysFilesAreKeptOthersAskedFor) {
    TempDir dir;
    const std::time_t now = std::time(nullptr);
    FileRefreshInputs in;
    in.work_dir = dir.Path();
    in.depth_page_url = "http://w/Persist/book/profondita.html";
    in.abi_url = "http://w/static/abi.txt";
    in.now = now;
    // With an empty folder, everything is asked for: both GETFILE lines, the issuer list and NDG.
    auto lines = FileRefreshLines(in);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "GETFILE profondita.html|http://w/Persist/book/profondita.html");
    EXPECT_EQ(lines[1], "GETFILE abi.txt|http://w/static/abi.txt");
    EXPECT_EQ(lines[2], "DYNALIST EMITTENTI_SD");
    EXPECT_EQ(lines[3], "NDG");

    for (const char* f : {"profondita.html", "abi.txt", "ndg.txt"})
        std::ofstream(dir.Path() / f) << "x";
    // abi.txt written yesterday is asked for again.
    const struct timeval yesterday[2] = {{now - 86400 * 2, 0}, {now - 86400 * 2, 0}};
    ASSERT_EQ(::utimes((dir.Path() / "abi.txt").c_str(), yesterday), 0);
    // With today's depth page and ndg.txt present and issuers loaded, only the old abi.txt is
    // asked for again.
    in.issuers_loaded = true;
    lines = FileRefreshLines(in);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "GETFILE abi.txt|http://w/static/abi.txt");
    // RequestFile refuses a name containing "|" and a URL holding CR LF, which could carry a
    // second command.
    EXPECT_FALSE(RequestFile("a|b", "u"));
    EXPECT_FALSE(RequestFile("a", "u\r\nQUIT"));
}

} // namespace
} // namespace velq
