#include "app/world/game/installed_saves.h"

#include "engine/storage/registry.h"
#include "platform/os/process_paths.h"

#include <utility>

namespace {
std::string gInstalledSaveDirectory;
} // namespace

void SetInstalledSaveDirectory(std::string directory) {
    gInstalledSaveDirectory = std::move(directory);
}

void ApplyInstalledSaveDirectory(Registry& settings) {
    if (gInstalledSaveDirectory.empty())
        return;
    for (const char* key : {"Save Game Path", "Production Save Game Path"})
        if (!settings.GetStringSetting("App", key, "").empty())
            return;
    if (plat::MakeDirectories(gInstalledSaveDirectory))
        settings.WriteStringSetting("App", "Save Game Path", gInstalledSaveDirectory);
}
