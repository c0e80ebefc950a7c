// The error logs that each run leaves: named after the run's start, and only the newest few
// kept when a run starts.
#include "app/world/error_logs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ErrorLogs, ARunsNameIsAnErrorLogNameAndNoOtherNameIs) {
    const std::string name = ErrorLogName(0);
    EXPECT_EQ(name.size(), std::string("errors-19700101-000000.log").size()) << name;
    EXPECT_TRUE(IsErrorLogName(name)) << name;
    for (const char* other :
         {"errors-20261214-110830.log.bak", "errors-2026121-110830.log",
          "errors-20261214-1108300.log", "errors-20261214_110830.log", "errors-2026121x-110830.log",
          "errors-20261214-110830.txt", "Errors-20261214-110830.log", "xerrors-20261214-110830.log",
          "errors-HOST.log", "errors-.log", ""}) {
        EXPECT_FALSE(IsErrorLogName(other)) << other;
    }
}

// Twelve runs' logs, made out of order, with files and a directory of other names among them
// and a link and a directory of a log's name: the nine newest logs stay, nothing else goes.
TEST(ErrorLogs, AStartKeepsTheNewestLogsAndRemovesOnlyOlderLogs) {
    const TempDir dir;
    std::set<std::string> logs;
    for (int run : {5, 11, 0, 7, 3, 9, 1, 10, 2, 8, 4, 6}) {
        const std::string name = "errors-202612" + std::to_string(10 + run) + "-093000.log";
        dir.Write(name, "run " + std::to_string(run));
        logs.insert(name);
    }
    const std::set<std::string> others = {"errors-20240101-000000.log.bak", "errors-HOST.log",
                                          "errors-20240101-000000.txt", "tq5.log"};
    for (const std::string& name : others)
        dir.Write(name, "not a run's log");
    dir.MakeDir("errors-20000101-000000.log");
    dir.MakeDir("saves");
    ASSERT_EQ(::symlink((dir / "tq5.log").c_str(), (dir / "errors-19990101-000000.log").c_str()),
              0);

    std::set<std::string> expected = others;
    expected.insert({"errors-20000101-000000.log", "saves", "errors-19990101-000000.log"});
    // The newest are the latest days of the month: runs 3 to 11.
    for (auto it = logs.rbegin(); it != std::next(logs.rbegin(), 9); ++it)
        expected.insert(*it);
    RemoveOldErrorLogs(dir.Path(), 9);
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_TRUE(fs::exists(dir / "tq5.log")) << "the link's target stays";

    // Fewer logs than kept: nothing goes; nor from a directory that is not there.
    RemoveOldErrorLogs(dir.Path(), 20);
    EXPECT_EQ(Names(dir.Path()), expected);
    RemoveOldErrorLogs(dir / "missing", 0);
}

} // namespace
