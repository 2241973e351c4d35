// The connection log file stays bounded: past its size it moves to ".1" and starts again.
#include "diagnostics/connection_log.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(ConnectionLog, FileRotatesOnceItIsFull) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/velqapp.log";
    namespace fs = std::filesystem;
    {
        ConnectionLog log;
        ASSERT_TRUE(log.SetLogToFile(true, path, 8192));
        for (int i = 0; i < 400; ++i) // ~50 bytes a line: five times the bound
            log.LogOutgoing("AS+1_CODE" + std::to_string(i));
    }
    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_LE(fs::file_size(path), 8192u);
    EXPECT_LE(fs::file_size(path + ".1"), 8192u);
    EXPECT_GT(fs::file_size(path + ".1"), 8192u - 200);
    EXPECT_FALSE(fs::exists(path + ".2"));
    // Reopened, the size of what is there counts: the bound holds across runs.
    {
        ConnectionLog log;
        ASSERT_TRUE(log.SetLogToFile(true, path, 8192));
        for (int i = 0; i < 200; ++i)
            log.LogOutgoing("AS+1_CODE" + std::to_string(i));
    }
    EXPECT_LE(fs::file_size(path), 8192u);
}

} // namespace
} // namespace velq
