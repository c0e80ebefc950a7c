#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/ventrix.h"
#include "engine/core/win_main.h"
#include "platform/os/single_instance.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace plat;

namespace {

int gCreateCalls = 0;

struct FatalAtStartup : TestEngine {
    void OnStartup() override { Error("cannot start: %d", 42); }
};

class WinMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GetAppHooks();
        mutexName = "tq5-test-winmain-" + std::to_string(getpid());
        GetAppHooks().mutexName = mutexName.c_str();
        gCreateCalls = 0;
    }
    void TearDown() override {
        GetAppHooks() = saved;
        SetGameServices({});
    }
    GAppHooks saved{};
    std::string mutexName;
    HeadlessSession session;
};

// One test, in this order: the guard is taken by the first entry of the process and kept.
TEST_F(WinMainTest, SecondCopyReturnsAtOnceAndEscapesBecomeResults) {
    {
        bool exists = false;
        auto other = AcquireSingleInstance(mutexName.c_str(), &exists);
        ASSERT_NE(other, nullptr);
        SetCreateHook([](HINSTANCE, HINSTANCE, const char*, int) -> HWND {
            ++gCreateCalls;
            return nullptr;
        });
        EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWDEFAULT), kResultAlreadyRunning);
        EXPECT_EQ(gCreateCalls, 0) << "a second copy never starts";
    }

    // The engine's fatal error ends the entry with 'FATL' after one box; the exit objects
    // then close the engine and the window.
    SetCreateHook(CreateMainWindow);
    GGameServices services;
    services.factory = [](const char*) -> std::unique_ptr<Ventrix> {
        return std::make_unique<FatalAtStartup>();
    };
    SetGameServices(services);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWDEFAULT), kResultFatal);
    ASSERT_EQ(session.backend().ShownBoxes().size(), 1u);
    EXPECT_EQ(session.backend().ShownBoxes()[0].text, "cannot start: 42");
    EXPECT_EQ(GetEngine(), nullptr);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_FALSE(HasExitObjects());

    // A text thrown before any engine exists: a plain box and 'TEXT'.
    SetCreateHook([](HINSTANCE, HINSTANCE, const char*, int) -> HWND { throw "no window"; });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWDEFAULT), kResultText);
    ASSERT_EQ(session.backend().ShownBoxes().size(), 2u);
    EXPECT_EQ(session.backend().ShownBoxes()[1].caption, "Unhandled exception");
    EXPECT_EQ(session.backend().ShownBoxes()[1].text, "no window");

    SetCreateHook([](HINSTANCE, HINSTANCE, const char*, int) -> HWND { throw 2.5; });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWDEFAULT), kResultUnknown);
}

} // namespace
