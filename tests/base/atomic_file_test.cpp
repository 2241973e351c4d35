/*
 * Exercises WriteFileAtomically and ReadWholeFile on real files, each test in its own fresh
 * temporary folder. Each test writes with WriteFileAtomically, reads back through the local Read
 * helper, and lists the folder with Entries to check that no temporary file is left after a
 * success or a failure. The cases cover replacing text, binary and empty content, a multi-megabyte
 * buffer, the optional fourth argument that keeps one .bak copy, keeping permission bits, and
 * writing through a symlink. Several failure paths require the old file to stay unchanged and the
 * error text to name the file.
 */
#include "base/atomic_file.h"
#include "temp_dir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velq {
namespace {

namespace fs = std::filesystem;

// Wraps ReadWholeFile so that a failed read becomes a non-fatal test failure showing the error
// text. It still returns the unchanged empty string, so the caller's comparison fails as well.
std::string Read(const fs::path& path) {
    std::string text;
    std::string error;
    EXPECT_TRUE(ReadWholeFile(path, text, &error)) << error;
    return text;
}

// Only the target (and its backup) may remain: no temporary left behind.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no defined order, so the names are sorted before comparing; every
    // expected vector below is therefore written in sorted order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, WritesAndReplaces) {
    test::TempDir dir;
    const fs::path path = dir.path() / "alert.xml";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "first", &error)) << error;
    EXPECT_EQ(Read(path), "first");
    // Six bytes, including an embedded NUL, CR LF and a high byte. The explicit length keeps the
    // NUL from ending the string, so this checks that content is stored as raw bytes with no text
    // translation.
    const std::string binary("a\0b\r\n\xFF", 6);
    ASSERT_TRUE(WriteFileAtomically(path, binary, &error)) << error;
    EXPECT_EQ(Read(path), binary);
    // Replacing the content with nothing must leave an existing, empty file, not remove it.
    ASSERT_TRUE(WriteFileAtomically(path, "", &error)) << error;
    EXPECT_EQ(Read(path), "");
    // After three replacements only the target remains, so every temporary was renamed away.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"alert.xml"});
}

TEST(AtomicFile, LargeContent) {
    test::TempDir dir;
    const fs::path path = dir.path() / "big.tbx";
    // 3 MiB plus 7 bytes, which is 3145735 bytes.
    std::string big(3 * 1024 * 1024 + 7, '\0');
    // Byte i is i*131 mod 251, so for example i=2 gives 262 mod 251 = 11. Neighbouring bytes
    // differ, so a dropped or repeated chunk would change the result.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 % 251);
    ASSERT_TRUE(WriteFileAtomically(path, big, nullptr));
    EXPECT_EQ(Read(path), big);
}

TEST(AtomicFile, KeepPreviousMakesOneBackup) {
    test::TempDir dir;
    const fs::path path = dir.path() / "default.scx";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "v1", &error, true)) << error; // nothing to keep yet
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"default.scx"});
    // The second write moves v1 to the .bak file, and the third write replaces it with v2, so only
    // one earlier generation is kept.
    ASSERT_TRUE(WriteFileAtomically(path, "v2", &error, true)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, "v3", &error, true)) << error;
    EXPECT_EQ(Read(path), "v3");
    EXPECT_EQ(Read(dir.path() / "default.scx.bak"), "v2");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"default.scx", "default.scx.bak"}));
}

TEST(AtomicFile, KeepsPermissionsOfTheReplacedFile) {
    test::TempDir dir;
    const fs::path path = dir.path() / "settings.ini";
    ASSERT_TRUE(WriteFileAtomically(path, "a", nullptr));
    // Sets an explicit mode so the next replacement can be checked for carrying it over to the new
    // file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "b", nullptr));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits of st_mode and keeps the permission, setuid,
    // setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFile, WritesThroughASymlink) {
    test::TempDir dir;
    const fs::path real = dir.path() / "real.ini";
    const fs::path link = dir.path() / "link.ini";
    ASSERT_TRUE(WriteFileAtomically(real, "old", nullptr));
    fs::create_symlink(real, link);
    // Writing through the link must update the link's target and leave the link in place, not
    // replace it with a regular file.
    ASSERT_TRUE(WriteFileAtomically(link, "new", nullptr));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
}

TEST(AtomicFile, FailureLeavesTheOldFileIntact) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "ro";
    fs::create_directory(folder);
    const fs::path path = folder / "table.tbx";
    ASSERT_TRUE(WriteFileAtomically(path, "precious", nullptr));
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    // Mode 0555 removes write permission on the folder, so nothing can be created or renamed
    // there, while the existing file stays readable.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, "replacement", &error));
    // The error text must name the file the write was for.
    EXPECT_NE(error.find("table.tbx"), std::string::npos) << error;
    EXPECT_EQ(Read(path), "precious");
    // The failed attempt left no temporary beside the original.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"table.tbx"});
}

// Failures that root cannot bypass: a write cut short by the file-size limit, and a
// backup that cannot be put in place. The old file stays, no temporary is left.
TEST(AtomicFile, FailedWriteLeavesTheOldFileIntact) {
    test::TempDir dir;
    const fs::path path = dir.path() / "alert.xml";
    ASSERT_TRUE(WriteFileAtomically(path, "precious", nullptr));

    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Only the soft limit is lowered and the hard limit is kept, so the old soft limit can be
    // restored afterwards without privileges.
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignoring it
    // makes the write call return an error instead.
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // 10000 bytes is more than the 4096-byte cap, so the temporary is cut short partway through.
    const bool written = WriteFileAtomically(path, std::string(10000, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // Both the limit and the handler are restored before any check, so Read and later tests run
    // without the cap even when an expectation fails.
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("alert.xml"), std::string::npos) << error;
    EXPECT_EQ(Read(path), "precious");
    // The partly written temporary was removed.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"alert.xml"});
}

TEST(AtomicFile, FailedBackupLeavesTheOldFileIntact) {
    test::TempDir dir;
    const fs::path path = dir.path() / "default.scx";
    ASSERT_TRUE(WriteFileAtomically(path, "precious", nullptr));
    // A non-empty folder where the backup should go cannot be replaced.
    fs::create_directories(dir.path() / "default.scx.bak" / "inside");
    std::string error;
    // When a backup is requested, the blocked backup path makes the whole write fail.
    EXPECT_FALSE(WriteFileAtomically(path, "replacement", &error, true));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(path), "precious");
    // Only the target and the folder that blocked the backup remain.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"default.scx", "default.scx.bak"}));
}

TEST(AtomicFile, FailuresAreReported) {
    test::TempDir dir;
    const fs::path file = dir.path() / "plain";
    ASSERT_TRUE(WriteFileAtomically(file, "x", nullptr));
    std::string error;
    // Parent is a regular file: nothing can be created under it.
    EXPECT_FALSE(WriteFileAtomically(file / "child.ini", "data", &error));
    EXPECT_FALSE(error.empty());
    // The target is a folder: the temporary is written, the rename fails and is cleaned up.
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(folder, "data", &error));
    EXPECT_FALSE(error.empty());
    // Neither failed attempt left a temporary in the top folder.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"folder", "plain"}));
    // The regular file that was used as a parent is untouched.
    EXPECT_EQ(Read(file), "x");
    // A missing folder is not created on the fly.
    EXPECT_FALSE(WriteFileAtomically(dir.path() / "nope" / "a.ini", "data", nullptr));
    // An empty path is refused too. With a null error pointer, only the return value reports it.
    EXPECT_FALSE(WriteFileAtomically("", "data", nullptr));
}

TEST(ReadWholeFile, Errors) {
    test::TempDir dir;
    std::string out = "unchanged";
    std::string error;
    EXPECT_FALSE(ReadWholeFile(dir.path() / "missing.xml", out, &error));
    EXPECT_NE(error.find("missing.xml"), std::string::npos);
    // Besides the file name, the error carries the system's description of the cause.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // On failure the output string is left as it was, not cleared.
    EXPECT_EQ(out, "unchanged");
    // A folder cannot be read as a file.
    EXPECT_FALSE(ReadWholeFile(dir.path(), out, &error));
    EXPECT_EQ(out, "unchanged");
    // A null error pointer still reports the failure through the return value.
    EXPECT_FALSE(ReadWholeFile(dir.path() / "missing.xml", out, nullptr));
}

} // namespace
} // namespace velq
