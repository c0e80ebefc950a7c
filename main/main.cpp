// The program's entry point: picks a backend and hands over to the engine.
//
// The SDL backend is used when a display can be opened; otherwise (or with
// TQ5_BACKEND=headless) the headless one runs the same engine without a window system, and
// SIGINT or SIGTERM close it as a window manager would.
#include "app/world/game_engine.h"
#include "app/world/game_options.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/win_main.h"
#include "engine/storage/registry.h"
#include "main/program_services.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    // One command line as the engine reads it, quoted so that each argument comes back whole.
    const std::string commandLine =
        JoinCommandLine(std::vector<std::string>(argv + 1, argv + argc));

    const std::string wanted = plat::GetEnv("TQ5_BACKEND");
    std::unique_ptr<plat::Backend> backend;
    if (wanted != "headless") {
        std::string error;
        backend = plat::sdl::CreateSdlBackend(GetAppHooks().className, &error);
        if (!backend && wanted == "sdl") {
            std::fprintf(stderr, "tq5: no display: %s\n", error.c_str());
            return 1;
        }
    }
    if (!backend) {
        auto headless = std::make_unique<plat::headless::HeadlessBackend>();
        headless->SetEchoMessageBoxes(true);
        backend = std::move(headless);
        plat::headless::HeadlessBackend::InstallCloseOnSignal();
    }
    plat::SetBackend(std::move(backend));

    InstallProgramServices();
    InstallSoundService("tone.wav", [] {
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
    return result;
}
