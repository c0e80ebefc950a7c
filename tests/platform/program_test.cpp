// Starts the program twice on a private X server: the second copy must return 0 at once and
// bring the first one's window back; closing the first ends it with the quit code.
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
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

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            int keepFd = -1) {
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
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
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

TEST(Program, SecondStartRaisesTheFirstAndCloseEndsIt) {
#ifndef TQ5_PROGRAM
    GTEST_SKIP() << "the program is not built";
#else
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    const bool haveXdotool = OnPath("xdotool");

    // The server picks a free display itself and tells us which.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    Child server;
    server.pid =
        Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
              pipeFds[1]);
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

    Child second;
    second.pid = Spawn({TQ5_PROGRAM, "-window"}, env);
    ASSERT_GT(second.pid, 0);
    const auto secondResult = WaitFor(second.pid, std::chrono::seconds(30));
    ASSERT_TRUE(secondResult.has_value()) << "the second copy did not return";
    second.pid = -1;
    EXPECT_EQ(*secondResult, 0);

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
    EXPECT_EQ(*firstResult, 0) << "the quit code";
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
        Child second;
        second.pid = Spawn({TQ5_PROGRAM}, env);
        const auto result = WaitFor(second.pid, std::chrono::seconds(30));
        if (result.has_value()) {
            second.pid = -1;
            EXPECT_EQ(*result, 0);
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
    EXPECT_EQ(*firstResult, 0);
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

} // namespace
