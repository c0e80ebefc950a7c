// The error logs that each run leaves: named after the run's start, and only the newest few
// kept when a run starts.
#include "app/world/game/error_logs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ErrorLogs, ARunsNameIsAnErrorLogNameAndNoOtherNameIs) {
    const std::string name = ErrorLogName(0);
    EXPECT_EQ(name.size(), std::string("errors-19700101-000000.log").size()) << name;
    const std::string stem = name.substr(0, name.size() - 4);
    for (const auto& [run, suffix] : {std::pair(1, ".log"), std::pair(2, "-2.log"),
                                      std::pair(10, "-10.log"), std::pair(999, "-999.log")}) {
        const std::string numbered = ErrorLogName(0, run);
        EXPECT_EQ(numbered, stem + suffix);
        EXPECT_TRUE(IsErrorLogName(numbered)) << numbered;
    }
    for (const char* other :
         {"errors-20261214-110830.log.bak", "errors-2026121-110830.log",
          "errors-20261214-1108300.log", "errors-20261214_110830.log", "errors-2026121x-110830.log",
          "errors-20261214-110830.txt", "Errors-20261214-110830.log", "xerrors-20261214-110830.log",
          "errors-HOST.log", "errors-.log", "",
          // Numbered runs start at 2, have no leading zero, sign or second number, and stop
          // where a second's names stop.
          "errors-20261214-110830-1.log", "errors-20261214-110830-0.log",
          "errors-20261214-110830-02.log", "errors-20261214-110830-.log",
          "errors-20261214-110830--2.log", "errors-20261214-110830-+2.log",
          "errors-20261214-110830-2-3.log", "errors-20261214-110830-2x.log",
          "errors-20261214-110830_2.log", "errors-20261214-110830-1000.log",
          "errors-20261214-110830-99999999999999999999.log"}) {
        EXPECT_FALSE(IsErrorLogName(other)) << other;
    }
}

// Runs that start in one second each create a log of their own, in order, passing over
// whatever already has a name (another process's log, a link, a directory) without writing
// into it or through it.
TEST(ErrorLogs, RunsStartedInOneSecondEachCreateALogOfTheirOwn) {
    const TempDir dir;
    const std::time_t start = 1'765'000'000;
    dir.Write(ErrorLogName(start, 2), "another process's run");
    dir.Write("target", "not a log");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / ErrorLogName(start, 3)).c_str()), 0);
    dir.MakeDir(ErrorLogName(start, 4));

    std::vector<std::string> created;
    for (int i = 0; i < 3; ++i)
        created.push_back(CreateErrorLog(dir.Path(), start));
    EXPECT_EQ(created,
              (std::vector<std::string>{dir / ErrorLogName(start), dir / ErrorLogName(start, 5),
                                        dir / ErrorLogName(start, 6)}));
    for (const std::string& path : created) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << path;
        EXPECT_EQ(fs::file_size(path), 0u) << path;
    }
    EXPECT_EQ(ReadWhole(dir / ErrorLogName(start, 2)), "another process's run");
    EXPECT_EQ(ReadWhole(dir / "target"), "not a log");
}

// Starts at the same moment race for the names: the creation is exclusive, so each gets a
// different log, and each log holds only what its own run wrote.
TEST(ErrorLogs, RunsStartingAtOnceNeverShareALog) {
    const TempDir dir;
    const std::time_t start = 1'765'000'000;
    constexpr int kRuns = 8;
    std::vector<std::string> paths(kRuns);
    std::atomic<int> waiting{kRuns};
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.emplace_back([&, i] {
            for (--waiting; waiting.load() > 0;)
                std::this_thread::yield();
            paths[i] = CreateErrorLog(dir.Path(), start);
            std::ofstream(paths[i], std::ios::app) << "run " << i;
        });
    }
    for (std::thread& run : runs)
        run.join();
    std::set<std::string> expected;
    for (int run = 1; run <= kRuns; ++run)
        expected.insert(ErrorLogName(start, run));
    EXPECT_EQ(Names(dir.Path()), expected);
    for (int i = 0; i < kRuns; ++i)
        EXPECT_EQ(ReadWhole(paths[i]), "run " + std::to_string(i)) << paths[i];
}

// Where no log can be made (no such directory, a file in its place), the run keeps the plain
// name (its writes fail there as before) and nothing is created.
TEST(ErrorLogs, ADirectoryWithoutRoomForALogAnswersThePlainNameAndCreatesNothing) {
    const TempDir dir;
    const std::time_t start = 1'765'000'000;
    dir.Write("file", "not a directory");
    for (const std::string& directory : {dir / "missing", dir / "file"}) {
        EXPECT_EQ(CreateErrorLog(directory, start), directory + "/" + ErrorLogName(start));
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"file"}) << directory;
    }
    EXPECT_EQ(ReadWhole(dir / "file"), "not a directory");
}

// A run that reported nothing leaves no log; a log with lines, a link to an empty log and a
// path with nothing at it stay as they are.
TEST(ErrorLogs, ARunsLogIsRemovedAtItsEndOnlyWhenItIsAnEmptyFile) {
    const TempDir dir;
    const std::time_t start = 1'765'000'000;
    const std::string quiet = CreateErrorLog(dir.Path(), start);
    const std::string noisy = CreateErrorLog(dir.Path(), start);
    std::ofstream(noisy) << "Error opening lzr.sif\n";
    fs::create_symlink(quiet, dir / "link.log");
    for (const std::string& path : {quiet, noisy, dir / "link.log", dir / "missing.log"})
        RemoveErrorLogIfEmpty(path);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"link.log", ErrorLogName(start, 2)}));
    EXPECT_EQ(ReadWhole(noisy), "Error opening lzr.sif\n");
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

// Several runs in one second: the later a run, the newer its log, whatever the names' order as
// text ("-10" sorts before "-9", and every numbered name before the plain one). Names that only
// look numbered, and a numbered link, are left alone.
TEST(ErrorLogs, AStartOrdersTheRunsOfOneSecondByTheirNumber) {
    const TempDir dir;
    const std::time_t second = 1'765'000'000;
    const std::vector<std::string> oldestFirst = {
        ErrorLogName(second - 60, 3), ErrorLogName(second),     ErrorLogName(second, 2),
        ErrorLogName(second, 9),      ErrorLogName(second, 10), ErrorLogName(second, 11),
        ErrorLogName(second + 1)};
    for (const std::string& name : oldestFirst)
        dir.Write(name, name);
    const std::string stem = ErrorLogName(second).substr(0, ErrorLogName(second).size() - 4);
    const std::set<std::string> others = {stem + "-1.log", stem + "-02.log", "target"};
    for (const std::string& name : others)
        dir.Write(name, "not a run's log");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / ErrorLogName(second, 12)).c_str()), 0);

    RemoveOldErrorLogs(dir.Path(), 4);
    std::set<std::string> expected = others;
    expected.insert(ErrorLogName(second, 12));
    expected.insert(oldestFirst.end() - 4, oldestFirst.end());
    EXPECT_EQ(Names(dir.Path()), expected);
}

} // namespace
