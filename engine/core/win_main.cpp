#include "engine/core/win_main.h"

#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/system_info.h"
#include "engine/core/ventrix.h"
#include "platform/os/dialog.h"
#include "platform/os/single_instance.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

GAppHooks gHooks{CreateMainWindow, RunMessageLoop, "VarnokVentrixMutex", "VarnokVentrixWindow"};
GGameServices gGameServices;
// Held while the entry point runs.
std::unique_ptr<plat::SingleInstanceGuard> gInstanceGuard;

[[noreturn]] void TopLevelTerminate() {
    ReportUnhandled("Unrecognized fatal exception");
    std::_Exit(kResultUnknown & 0xFF);
}

} // namespace

GAppHooks& GetAppHooks() {
    return gHooks;
}

CreateHook SetCreateHook(CreateHook hook) {
    const CreateHook previous = gHooks.create;
    gHooks.create = hook;
    return previous;
}

RunHook SetRunHook(RunHook hook) {
    const RunHook previous = gHooks.run;
    gHooks.run = hook;
    return previous;
}

void SetGameServices(const GGameServices& services) {
    gGameServices = services;
}
const GGameServices& GetGameServices() {
    return gGameServices;
}

void ReportUnhandled(const char* text) {
    try {
        if (Ventrix* engine = GetEngine()) {
            gReportingUnhandled = true;
            engine->Error("%s", text ? text : "");
        } else {
            plat::MessageBox(nullptr, text, "Unhandled exception", plat::MB_OK);
        }
    } catch (...) {
    }
}

int WinMain(plat::HINSTANCE instance, plat::HINSTANCE previous, const char* commandLine,
            int showCommand) {
    std::set_terminate(TopLevelTerminate);

    if (!gInstanceGuard) {
        bool alreadyExists = false;
        gInstanceGuard = plat::AcquireSingleInstance(gHooks.mutexName, &alreadyExists);
        if (alreadyExists) {
            // The copy that runs is the one the player meant: its window comes forward. This one
            // ends at once, and says so, with a code a script can tell from a game played out.
            const bool raised = plat::BringOtherInstanceToFront(gHooks.mutexName, gHooks.className);
            std::fprintf(stderr,
                         "tq5: the game is already running on this display%s; only one copy "
                         "runs at a time\n",
                         raised ? " (its window was brought to the front)" : "");
            return kResultAlreadyRunning;
        }
    }

    GSystemInfo info;
    BuildSystemInfo(info);
    SetSystemInfo(&info);

    int result = 0;
    try {
        if (gGameServices.installer)
            gGameServices.installer(instance, previous, commandLine, showCommand);
        if (plat::HWND window = gHooks.create(instance, previous, commandLine, showCommand))
            result = gHooks.run(window);
    } catch (const char* text) {
        ReportUnhandled(text);
        result = kResultText;
    } catch (int) {
        result = kResultFatal;
    } catch (const std::exception& error) {
        // The engine's own errors carry their text (a damaged archive entry names itself and
        // its archive): the player sees it as a thrown text.
        ReportUnhandled(error.what());
        result = kResultText;
    } catch (...) {
        ReportUnhandled("Unrecognized fatal exception");
        result = kResultUnknown;
    }

    RunExitObjects();
    SetSystemInfo(nullptr);
    // The window is gone: the guard's thread stops here, before the program takes its
    // backend down, and the next copy may start.
    gInstanceGuard.reset();
    return result;
}
