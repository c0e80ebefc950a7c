#pragma once
// The program's entry: the single-instance guard, the system information, the game's hooks
// around create and run, and the last-resort handling of what escapes them.
#include "platform/os/types.h"

#include <memory>

class Ventrix;

using CreateHook = plat::HWND (*)(plat::HINSTANCE instance, plat::HINSTANCE previous,
                                  const char* commandLine, int showCommand);
using RunHook = int (*)(plat::HWND window);

struct GAppHooks {
    CreateHook create;
    RunHook run;
    const char* mutexName;
    const char* className;
};

GAppHooks& GetAppHooks();
CreateHook SetCreateHook(CreateHook hook);
RunHook SetRunHook(RunHook hook);

// What the game layer gives the engine's entry: its hook installer (called with the entry's
// arguments before create), the factory of its engine object, and the window title.
using GameHookInstaller = void (*)(plat::HINSTANCE instance, plat::HINSTANCE previous,
                                   const char* commandLine, int showCommand);
using GameEngineFactory = std::unique_ptr<Ventrix> (*)(const char* commandLine);
struct GGameServices {
    GameHookInstaller installer = nullptr;
    GameEngineFactory factory = nullptr;
    const char* title = nullptr;
};
void SetGameServices(const GGameServices& services);
const GGameServices& GetGameServices();

// Process results of what escaped the guarded start.
constexpr int kResultText = 0x54455854;    // 'TEXT': a text was thrown
constexpr int kResultFatal = 0x4641544C;   // 'FATL': the engine's fatal error
constexpr int kResultUnknown = 0x554E4B21; // 'UNK!': anything else
// A second copy started while the game already runs on the same display ends with this.
constexpr int kResultAlreadyRunning = 1;

int WinMain(plat::HINSTANCE instance, plat::HINSTANCE previous, const char* commandLine,
            int showCommand);

// Shows a last-resort message through the engine when one exists, else a plain box.
void ReportUnhandled(const char* text);
