// Settings from outside: the user hive, the machine hive and the ini file, cut from the input
// at lines "%%", read through every typed getter of the settings store. Values of the wrong
// type, out of range or malformed give the defaults.
#include "engine/core/ventrix.h"
#include "engine/storage/registry.h"
#include "fuzz/run_directory.h"
#include "platform/os/settings_hive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// Splits the input into three settings sources, builds one store over them and calls its getters,
// discarding each value, so only a crash, hang or sanitizer report counts as a failure. Two
// sources are parsed in memory; the third goes through a real file, because the store takes a path
// for it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view parts[3];
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < 3; ++i) {
        // For "a\n%%\nb" the cut is 1, so the part is "a" and the rest starts at 1 + 4 = 5 with
        // "b". Without a separator the first part takes everything and the others are empty. The
        // last part is never cut, so further separators stay in it. The leading newline belongs to
        // the separator, so "%%" at the very start of the rest does not split.
        const size_t cut = i < 2 ? rest.find("\n%%\n") : std::string_view::npos;
        parts[i] = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
    }
    auto user = std::make_unique<plat::SettingsHive>();
    user->Parse(parts[0], "user.hive");
    auto machine = std::make_unique<plat::SettingsHive>();
    machine->Parse(parts[1], "machine.hive");
    const std::string ini = fuzz_support::Directory() + "/tq5.ini";
    // Opening with "wb" empties the file, so nothing from the previous input remains, and writes
    // the bytes untranslated. It is closed before the store is built, so that the buffered data
    // has reached the file.
    if (std::FILE* f = std::fopen(ini.c_str(), "wb")) {
        std::fwrite(parts[2].data(), 1, parts[2].size(), f);
        std::fclose(f);
    }
    // Ownership of both hives moves into the store here; user and machine are null afterwards.
    Registry settings(std::move(user), std::move(machine), ini);
    (void)settings.GetLanguage();
    (void)settings.GetRunCount();
    (void)settings.GetSaveGameDirectory();
    (void)settings.GetScreenShotDirectory();
    (void)settings.GetCDSpinDownTime();
    (void)settings.GetDefaultPaths();
    (void)settings.GetCustomPaths();
    (void)settings.GetVornDefaultPaths();
    (void)settings.GetRemovablePaths();
    (void)settings.GetFastSpinDown();
    for (auto channel : {Registry::kSoundAll, Registry::kSoundSFX, Registry::kSoundAmbient,
                         Registry::kSoundDialogue, Registry::kSoundMusic}) {
        (void)settings.GetSoundEnabled(channel);
        (void)settings.GetVolume(channel);
    }
    (void)settings.GetSoundDataRate();
    (void)settings.GetSoundMax();
    (void)settings.GetDisplayMode();
    (void)settings.GetStartX();
    (void)settings.GetStartY();
    (void)settings.GetAnimationFPS();
    (void)settings.GetSmoothMouse();
    (void)settings.GetCameraGlide();
    (void)settings.GetCaptions(true);
    (void)settings.GetCinematics();
    (void)settings.GetMaxMemoryUsage();
    (void)settings.GetMaxHWSurfaceMemoryUsage();
    (void)settings.GetMaxSWSurfaceMemoryUsage();
    (void)settings.GetMaxSWCacheMemoryUsage();
    (void)settings.GetAspectRatio();
    (void)settings.GetStretchState();
    (void)settings.GetIncrementalRendering(false);
    (void)settings.GetMipMapping();
    (void)settings.GetInterpolation();
    (void)settings.GetTrilinearFiltering(false);
    (void)settings.GetMaxAnisotropyLevel();
    (void)settings.GetGamma(1.0f);
    (void)settings.GetLod();
    (void)settings.GetSurfaceQuality();
    (void)settings.GetSceneShadeMode();
    (void)settings.GetModelShadeMode();
    // Starts one below the first action and ends one past the last, so both out-of-range sides are
    // asked for as well.
    for (int action = -1; action <= Registry::kKeyBindingCount; ++action)
        (void)settings.GetKeyBinding(action);
    (void)settings.GetDebugFlags(0);
    return 0;
}
