// The program's entry point: reads what the command line asks of the program itself, picks a
// backend and hands over to the engine.
//
// The SDL backend is used when a display can be opened; otherwise (or with
// TQ5_BACKEND=headless) the headless one runs the same engine without a window system. SIGINT
// and SIGTERM, from before the program's first line on, end the program as a confirmed quit does,
// with 128 and the signal's number as its status.
#include "app/world/game/game_engine.h"
#include "app/world/game/game_options.h"
#include "app/world/game/installed_saves.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/win_main.h"
#include "engine/storage/registry.h"
#include "engine/storage/version_info.h"
#include "main/program_services.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/os/process_paths.h"
#include "platform/os/settings_hive.h"
#include "platform/os/termination.h"
#include "platform/os/window.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Saves outlive a rebuild of the program's directory: they go to the user's state directory
// unless the settings name another.
std::string SaveDirectory() {
    const std::string state = plat::StateDirectory();
    return state.empty() ? std::string() : state + "/saves";
}

void PrintHelp(const std::string& build) {
    std::printf("%s: a 3D point-and-click adventure game engine and its demo game.\n\n"
                "Usage: tq5 [OPTION]...\n\n"
                "Options (the game's own match in any case):\n%s\n",
                build.c_str(), CommandLineHelp().c_str());
    std::printf("Files:\n"
                "  settings     %s (and tq5.ini in the current directory)\n"
                "  saves        %s, unless the settings name a \"Save Game Path\"\n"
                "  screen shots and error logs: the program's directory when it is writable,\n"
                "               else %s\n\n"
                "Environment: TQ5_BACKEND=headless runs without a window; TQ5_LOG_DIR names the\n"
                "directory of the error logs.\n",
                plat::UserSettingsHivePath().c_str(), SaveDirectory().c_str(),
                plat::StateDirectory().c_str());
}

// A signal during the start-up must end the run as a quit does too, and the program's static
// constructors take half a second of a sanitized build's start on a loaded machine: the handler
// goes in before any of them, as soon as the loader has placed the program (before that, the
// signal's default action ends a run that has opened nothing yet).
void InstallTerminationHandlerFirst(int, char**, char**) {
    plat::InstallTerminationHandler();
}
[[gnu::used, gnu::section(".preinit_array")]] void (*const kEarliest)(int, char**, char**) =
    &InstallTerminationHandlerFirst;

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    const CommandLineCheck check = CheckCommandLine(words);
    if (check.request != CommandLineCheck::kRun) {
        const std::string build = VersionInfo().GetBuildText();
        if (check.request == CommandLineCheck::kHelp)
            PrintHelp(build);
        else
            std::printf("%s\n", build.c_str());
        return 0;
    }
    for (const std::string& problem : check.problems)
        std::fprintf(stderr, "tq5: %s (tq5 --help lists the options)\n", problem.c_str());

    // One command line as the engine reads it, quoted so that each argument comes back whole.
    const std::string commandLine = JoinCommandLine(words);

    const std::string wanted = plat::GetEnv("TQ5_BACKEND");
    std::unique_ptr<plat::Backend> backend;
    if (wanted != "headless") {
        std::string error;
        backend = plat::sdl::CreateSdlBackend(GetAppHooks().className, &error);
        if (!backend && wanted == "sdl") {
            std::fprintf(stderr, "tq5: no display: %s\n", error.c_str());
            return 1;
        }
        if (!backend)
            std::fprintf(stderr, "tq5: no display (%s): running headless\n", error.c_str());
    }
    if (!backend) {
        auto headless = std::make_unique<plat::headless::HeadlessBackend>();
        headless->SetEchoMessageBoxes(true);
        backend = std::move(headless);
    }
    plat::SetBackend(std::move(backend));

    SetInstalledSaveDirectory(SaveDirectory());
    InstallProgramServices();
    // No start-up sound of its own: the first sound a player hears is the title's music.
    InstallSoundService(nullptr, [] {
        GSoundStartup settings;
        const auto* game = dynamic_cast<GameEngine*>(GetEngine());
        if (const Registry* registry = game != nullptr ? game->GetRegistry() : nullptr) {
            settings.dataRate = registry->GetSoundDataRate();
            settings.maxSounds = registry->GetSoundMax();
        }
        return settings;
    });
    const int result = WinMain(nullptr, nullptr, commandLine.c_str(), plat::SW_SHOWDEFAULT);
    plat::SetBackend(nullptr);
    // The quit was a clean one, but a script must tell an interrupted run from a finished one:
    // the status a shell gives a program the signal ended.
    if (const int signal = plat::TerminationSignal())
        return 128 + signal;
    return result;
}
