// Starts the program twice on a private X server: the second copy must end at once, saying why
// on its error stream with a code other than 0, and bring the first one's window back; closing
// the first ends it with the quit code.
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/os/single_instance.h"
#include "tests/support/temp_dir.h"
#if __has_include("tq5_paths.h")
#include "tq5_paths.h"
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= paths.size()) {
        const std::size_t end = paths.find(':', start);
        const std::string dir =
            paths.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// With `outFile` and `errFile` the child's standard output and error go to those files; with
// `terminationPending` it starts with SIGTERM blocked and already sent, as a launcher that
// blocked it would hand it down: it comes as soon as the program unblocks it.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            int keepFd = -1, const std::string& outFile = {}, const std::string& errFile = {},
            bool terminationPending = false) {
    std::vector<std::string> env;
    // The given variables replace inherited ones of the same name.
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& extra : extraEnv)
            replaced = replaced || extra.compare(0, key.size(), key) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& e : extraEnv)
        env.push_back(e);
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepFd >= 0 && keepFd != 3)
        posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    if (!outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    if (!errFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (terminationPending) {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The program runs by now (the spawn returns once it has), with the signal held back.
    if (pid > 0 && terminationPending)
        kill(pid, SIGTERM);
    return pid;
}

// The exit status within the time limit, or nothing (the process is then still running).
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 || Clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (fgets(buffer.data(), buffer.size(), p))
            out += buffer.data();
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

template <class F> bool Eventually(F condition, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Program, SecondStartSaysWhyItEndsRaisesTheFirstAndCloseEndsIt) {
#ifndef TQ5_PROGRAM
    GTEST_SKIP() << "the program is not built";
#else
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    const bool haveXdotool = OnPath("xdotool");

    // The server picks a free display itself and tells us which. It must not reset when its
    // last client leaves: the window searches below come and go while the program may still be
    // connecting, and a connection that arrives during a reset fails ("no display").
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    Child server;
    server.pid = Spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
        {}, pipeFds[1]);
    close(pipeFds[1]);
    ASSERT_GT(server.pid, 0);
    std::string number;
    {
        char ch;
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end && read(pipeFds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(pipeFds[0]);
    }
    if (number.empty())
        GTEST_SKIP() << "Xvfb did not start";
    const std::string display = "DISPLAY=:" + number;
    const std::vector<std::string> env = {display, "TQ5_BACKEND=sdl",
                                          "ASAN_OPTIONS=detect_leaks=0"};
    const std::string x = display + " ";

    Child first;
    first.pid = Spawn({TQ5_PROGRAM, "-window"}, env);
    ASSERT_GT(first.pid, 0);
    std::string windowId;
    if (haveXdotool) {
        ASSERT_TRUE(Eventually(
            [&] {
                windowId = Shell(x + "xdotool search --onlyvisible --class VarnokVentrixWindow "
                                     "2>/dev/null | head -1");
                return !windowId.empty();
            },
            std::chrono::seconds(30)))
            << "the first copy's window never appeared";
        // Hide it, so that bringing it to the front shows.
        Shell(x + "xdotool windowunmap " + windowId);
        ASSERT_TRUE(Eventually(
            [&] {
                return Shell(x +
                             "xdotool search --onlyvisible --class VarnokVentrixWindow 2>/dev/null")
                    .empty();
            },
            std::chrono::seconds(10)));
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }

    const TempDir secondDir;
    const std::string secondErrors = secondDir / "errors.txt";
    Child second;
    second.pid = Spawn({TQ5_PROGRAM, "-window"}, env, -1, secondDir / "output.txt", secondErrors);
    ASSERT_GT(second.pid, 0);
    const auto secondResult = WaitFor(second.pid, std::chrono::seconds(30));
    ASSERT_TRUE(secondResult.has_value()) << "the second copy did not return";
    second.pid = -1;
    EXPECT_EQ(*secondResult, 1) << "a second copy that did not run ends as a failure";
    EXPECT_NE(ReadText(secondErrors).find("tq5: the game is already running on this display"),
              std::string::npos)
        << "the second copy's error stream: " << ReadText(secondErrors);

    if (haveXdotool) {
        EXPECT_TRUE(Eventually(
            [&] {
                return Shell(x + "xdotool search --onlyvisible --class VarnokVentrixWindow "
                                 "2>/dev/null") == windowId;
            },
            std::chrono::seconds(10)))
            << "the first copy's window was not brought back";
    }

    // The termination signal ends the program without asking.
    EXPECT_FALSE(WaitFor(first.pid, std::chrono::milliseconds(0)).has_value()) << "first copy died";
    kill(first.pid, SIGTERM);
    const auto firstResult = WaitFor(first.pid, std::chrono::seconds(30));
    ASSERT_TRUE(firstResult.has_value()) << "the first copy did not end after the close";
    first.pid = -1;
    EXPECT_EQ(*firstResult, 128 + SIGTERM) << "the quit code";
#endif
}

TEST(Program, RunsWithoutADisplay) {
#ifndef TQ5_PROGRAM
    GTEST_SKIP() << "the program is not built";
#else
    // A display name of our own keeps this copy's guard apart from any other copy.
    const std::vector<std::string> env = {"DISPLAY=:tq5-headless-" + std::to_string(getpid()),
                                          "TQ5_BACKEND=headless", "ASAN_OPTIONS=detect_leaks=0"};
    Child first;
    first.pid = Spawn({TQ5_PROGRAM}, env);
    ASSERT_GT(first.pid, 0);
    // Wait until the first copy holds the guard (it answers a raise request), so that the
    // second is surely the second.
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string saved = oldDisplay ? oldDisplay : "";
    setenv("DISPLAY", env[0].substr(8).c_str(), 1);
    const bool holding = Eventually(
        [] { return plat::BringOtherInstanceToFront("VarnokVentrixMutex", "VarnokVentrixWindow"); },
        std::chrono::seconds(30));
    if (oldDisplay)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_TRUE(holding) << "the first copy never took the guard";
    bool secondReturned = false;
    {
        const TempDir secondDir;
        const std::string errors = secondDir / "errors.txt";
        Child second;
        second.pid = Spawn({TQ5_PROGRAM}, env, -1, secondDir / "output.txt", errors);
        const auto result = WaitFor(second.pid, std::chrono::seconds(30));
        if (result.has_value()) {
            second.pid = -1;
            EXPECT_EQ(*result, 1);
            EXPECT_NE(ReadText(errors).find("already running"), std::string::npos)
                << "the second copy's error stream: " << ReadText(errors);
            secondReturned = true;
        }
    }
    EXPECT_TRUE(secondReturned);
    const auto early = WaitFor(first.pid, std::chrono::milliseconds(0));
    ASSERT_FALSE(early.has_value()) << "first copy ended with " << early.value_or(-1);
    kill(first.pid, SIGTERM);
    const auto firstResult = WaitFor(first.pid, std::chrono::seconds(30));
    ASSERT_TRUE(firstResult.has_value()) << "the first copy did not end after the close";
    first.pid = -1;
    EXPECT_EQ(*firstResult, 128 + SIGTERM);
#endif
}

// SDL and the forty-odd libraries it needs are for a window: a headless run to its first
// frame never opens them. The loader's own log names every library it opens.
TEST(Program, AHeadlessRunToItsFirstFrameNeverLoadsSdl) {
#ifndef TQ5_PROGRAM
    GTEST_SKIP() << "the program is not built";
#else
    const TempDir dir;
    const std::string log = dir / "loader";
    const std::vector<std::string> env = {"DISPLAY=:tq5-libs-" + std::to_string(getpid()),
                                          "TQ5_BACKEND=headless", "ASAN_OPTIONS=detect_leaks=0",
                                          "LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + log};
    Child run;
    run.pid = Spawn({TQ5_PROGRAM, "-window", "-frames", "1"}, env);
    ASSERT_GT(run.pid, 0);
    const auto result = WaitFor(run.pid, std::chrono::seconds(120));
    ASSERT_TRUE(result.has_value()) << "the run did not end after its frame";
    run.pid = -1;
    const std::string opened = Shell("cat " + log + ".* | grep -c 'calling init:'");
    const std::string sdl = Shell("cat " + log + ".* | grep -c 'libSDL2'");
    EXPECT_EQ(*result, 0);
    EXPECT_NE(opened, "0") << "the loader wrote no log";
    EXPECT_EQ(sdl, "0") << "SDL was loaded";
#endif
}

// Everything the files under a directory hold, one after another; empty for none.
std::string AllFilesUnder(const std::string& directory) {
    std::string text;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, error))
        if (entry.is_regular_file())
            text += entry.path().string() + ":\n" + ReadText(entry.path().string());
    return text;
}

bool IsEmptyDirectory(const std::string& directory) {
    std::error_code error;
    return std::filesystem::is_empty(directory, error);
}

// One run of the program in a directory of its own: its settings, state and error logs there,
// headless unless the case asks for the display, under a display name of its own (the
// single-instance guard keeps copies of the same display apart, and the cases run together).
struct OptionRun {
    const char* what;
    std::vector<std::string> args; // "{dir}" stands for the run's directory
    bool headlessByName = true;    // TQ5_BACKEND=headless, else unset
    std::string settings;          // the user's settings file before the run, if any
    int code = 0;
    std::vector<std::string> out; // in the standard output
    std::vector<std::string> err; // in the error stream (none given: it stays empty)
    std::string errorLog;         // in an error log
    bool gameStarts = true;       // settings written; false: nothing made at all
};

TEST(Program, CommandLineOptionsAreAnsweredBeforeTheGameStarts) {
#ifndef TQ5_PROGRAM
    GTEST_SKIP() << "the program is not built";
#else
    const std::string keptSaves = "\"Save Game Path\"=\"{dir}/mine\"";
    const std::vector<OptionRun> runs = {
        {"--help lists the options and where the files go",
         {"--help"},
         true,
         "",
         0,
         {"Usage: tq5", "-window", "-restore FILE", "-size WxH", "--version",
          "{dir}/state/tq5/saves"},
         {},
         "",
         false},
        {"--version prints the build",
         {"-frames", "1", "--version"},
         true,
         "",
         0,
         {"tq5 v1."},
         {},
         "",
         false},
        {"an unknown option is named and the game starts",
         {"-window", "-bogus", "-frames", "1"},
         true,
         "",
         0,
         {},
         {"unknown option \"-bogus\" ignored"},
         "",
         true},
        {"option values the program cannot use are named and the game starts",
         {"-window", "-size", "0x0", "-rasterizer", "nonsense", "-frames", "abc", "-frames", "1"},
         true,
         "",
         0,
         {},
         {"option -size \"0x0\" is not a size", "option -rasterizer \"nonsense\" is not a render",
          "option -frames \"abc\" is not a number of frames"},
         "",
         true},
        // The path has a dot, so no save extension is added to it.
        {"-restore of a device in place of a save says it is no save",
         {"-frames", "1", "-restore", "/dev/./zero"},
         true,
         "",
         0,
         {},
         {"'Unrecognized format (not a Tobiah Brannoc 3 save file)'\n\nFile: /dev/./zero"},
         "Unrecognized format",
         true},
        {"a value option as the last word is named",
         {"-frames", "1", "-restore"},
         true,
         "",
         0,
         {},
         {"option -restore needs its FILE and is ignored"},
         "",
         true},
        {"-restore of a file that is not there is said twice and the title starts",
         {"-frames", "1", "-restore", "{dir}/missing.tq5"},
         true,
         "",
         0,
         {},
         {"no saved game to restore at {dir}/missing.tq5"},
         "-restore: no saved game at {dir}/missing.tq5",
         true},
        {"without a display and TQ5_BACKEND the run says it is headless",
         {"-frames", "1"},
         false,
         "",
         0,
         {},
         {"no display (", "): running headless"},
         "",
         true},
        {"settings that name a save directory keep it",
         {"-frames", "1"},
         true,
         "TQ5 settings hive 1\n[Software\\Varnok On-Line\\Tobiah Brannoc 3 Demo\\App]\n" +
             keptSaves + "\n",
         0,
         {},
         {},
         "",
         true},
    };
    struct Started {
        std::unique_ptr<TempDir> dir;
        Child child;
    };
    std::vector<Started> started(runs.size());
    auto fill = [](std::string text, const std::string& dir) {
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
            text.replace(at, 5, dir);
        return text;
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        started[i].dir = std::make_unique<TempDir>();
        const TempDir& dir = *started[i].dir;
        std::vector<std::string> args = {TQ5_PROGRAM};
        for (const std::string& arg : runs[i].args)
            args.push_back(fill(arg, dir.Path()));
        if (!runs[i].settings.empty())
            dir.Write("config/tq5/user.hive", fill(runs[i].settings, dir.Path()));
        dir.MakeDir("config");
        dir.MakeDir("state");
        dir.MakeDir("logs");
        dir.MakeDir("mine");
        // The single-instance guard's directory must be the user's alone.
        ASSERT_EQ(::mkdir((dir / "runtime").c_str(), 0700), 0);
        const std::vector<std::string> env = {
            "DISPLAY=:tq5-options-" + std::to_string(getpid()) + "-" + std::to_string(i),
            std::string("TQ5_BACKEND=") + (runs[i].headlessByName ? "headless" : ""),
            "XDG_CONFIG_HOME=" + dir / "config",
            "XDG_STATE_HOME=" + dir / "state",
            "XDG_CACHE_HOME=" + dir / "cache",
            "XDG_RUNTIME_DIR=" + dir / "runtime",
            "TQ5_LOG_DIR=" + dir / "logs",
            "ASAN_OPTIONS=detect_leaks=0"};
        started[i].child.pid = Spawn(args, env, -1, dir / "out", dir / "err");
        ASSERT_GT(started[i].child.pid, 0);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const OptionRun& run = runs[i];
        const TempDir& dir = *started[i].dir;
        SCOPED_TRACE(run.what);
        const auto result = WaitFor(started[i].child.pid, std::chrono::seconds(120));
        ASSERT_TRUE(result.has_value()) << "the run did not end";
        started[i].child.pid = -1;
        EXPECT_EQ(*result, run.code);
        const std::string out = ReadText(dir / "out");
        const std::string err = ReadText(dir / "err");
        for (const std::string& piece : run.out)
            EXPECT_NE(out.find(fill(piece, dir.Path())), std::string::npos) << out;
        for (const std::string& piece : run.err)
            EXPECT_NE(err.find(fill(piece, dir.Path())), std::string::npos) << err;
        if (run.err.empty()) {
            EXPECT_EQ(err, "");
        }
        if (!run.errorLog.empty()) {
            EXPECT_NE(AllFilesUnder(dir / "logs").find(fill(run.errorLog, dir.Path())),
                      std::string::npos)
                << AllFilesUnder(dir / "logs");
        }
        const std::string settings = ReadText(dir / "config/tq5/user.hive");
        if (!run.gameStarts) {
            // Nothing opened: no settings, no state, no log.
            EXPECT_TRUE(IsEmptyDirectory(dir / "config"));
            EXPECT_TRUE(IsEmptyDirectory(dir / "state"));
            EXPECT_TRUE(IsEmptyDirectory(dir / "logs"));
        } else if (!run.settings.empty()) {
            EXPECT_NE(settings.find(fill(keptSaves, dir.Path())), std::string::npos) << settings;
            EXPECT_FALSE(std::filesystem::exists(dir / "state/tq5/saves"));
        } else {
            // The first run gives the saves the user's state directory, as an installer would.
            EXPECT_NE(settings.find("\"Save Game Path\"=\"" + dir / "state/tq5/saves" + "\""),
                      std::string::npos)
                << settings;
            EXPECT_TRUE(std::filesystem::is_directory(dir / "state/tq5/saves"));
        }
    }
#endif
}

// The names in a directory with the given ending.
std::vector<std::string> NamesEndingIn(const std::string& directory, const std::string& ending) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    }
    return names;
}

// SIGTERM held back by the launcher until the program lets it in, before its static
// constructors (the earliest moment a program can see it), and SIGINT once the game has started:
// each ends the run as a confirmed quit does, with the whole shut-down, the last step of which
// takes down the single-instance guard's socket (a killed run leaves it behind), and with the
// status a shell gives a run the signal ended (128 + its number), not a finished run's 0.
TEST(Program, TerminationSignalsEndTheRunAsAConfirmedQuit) {
#ifndef TQ5_PROGRAM
    GTEST_SKIP() << "the program is not built";
#else
    const TempDir dir;
    Child runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string own = dir / ("run" + std::to_string(i));
        dir.MakeDir("run" + std::to_string(i));
        // The guard's directory must be the user's alone.
        ASSERT_EQ(::mkdir((own + "/runtime").c_str(), 0700), 0);
        const std::vector<std::string> env = {"DISPLAY=:tq5-signal-" + std::to_string(getpid()) +
                                                  "-" + std::to_string(i),
                                              "TQ5_BACKEND=headless",
                                              "XDG_CONFIG_HOME=" + own,
                                              "XDG_STATE_HOME=" + own,
                                              "XDG_RUNTIME_DIR=" + own + "/runtime",
                                              "TQ5_LOG_DIR=" + own,
                                              "ASAN_OPTIONS=detect_leaks=0"};
        runs[i].pid = Spawn({TQ5_PROGRAM, "-window"}, env, -1, {}, own + "/err", i == 0);
        ASSERT_GT(runs[i].pid, 0);
    }
    // The second has opened its settings and holds the guard.
    ASSERT_TRUE(Eventually(
        [&] {
            return !ReadText(dir / "run1/tq5/user.hive").empty() &&
                   !NamesEndingIn(dir / "run1/runtime", ".sock").empty();
        },
        std::chrono::seconds(120)))
        << "the game never started";
    ASSERT_FALSE(WaitFor(runs[1].pid, std::chrono::milliseconds(0)).has_value());
    kill(runs[1].pid, SIGINT);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "SIGTERM at the start" : "SIGINT in the game");
        const auto result = WaitFor(runs[i].pid, std::chrono::seconds(120));
        ASSERT_TRUE(result.has_value()) << "the run did not end";
        runs[i].pid = -1;
        EXPECT_EQ(*result, 128 + (i == 0 ? SIGTERM : SIGINT));
        const std::string runtime = dir / ("run" + std::to_string(i) + "/runtime");
        EXPECT_EQ(NamesEndingIn(runtime, ".lock").size(), 1u) << "the guard was never taken";
        EXPECT_TRUE(NamesEndingIn(runtime, ".sock").empty()) << "the run was not shut down";
        EXPECT_EQ(ReadText(dir / ("run" + std::to_string(i) + "/err")), "");
    }
#endif
}

} // namespace
