#pragma once
// The program's one settings store. A setting is read from the user hive, then the machine
// hive, then the ini file "tq5.ini", and finally the caller's default; settings are written
// to the user hive only. On top of these typed primitives sits one getter per setting (and a
// setter for those the game changes), with the keys, types and defaults of the catalogue.

#include "engine/core/runtime_class.h"

#include <cstdint>
#include <memory>
#include <string>

class ConfigFile;
struct GDisplayMode;
namespace plat {
class SettingsHive;
} // namespace plat

class Registry {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Every section lies under this key of either hive.
    static constexpr const char* kKeyRoot = "Software\\Varnok On-Line\\Tobiah Brannoc 3 Demo";
    static constexpr const char* kIniName = "tq5.ini";

    // The user hive (writable) and the machine hive (read only) at their usual places, and
    // "tq5.ini" in the current directory.
    Registry();
    // Explicit hives (either may be null: an empty one) and ini file path.
    Registry(std::unique_ptr<plat::SettingsHive> user, std::unique_ptr<plat::SettingsHive> machine,
             const std::string& iniPath);
    virtual ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // ---- typed primitives ----
    // An empty text, like a value of another type, counts as absent in a hive.
    std::string GetStringSetting(const std::string& section, const std::string& key,
                                 const std::string& def) const;
    int GetIntSetting(const std::string& section, const std::string& key, int def) const;
    bool GetBoolSetting(const std::string& section, const std::string& key, bool def) const;
    void WriteStringSetting(const std::string& section, const std::string& key,
                            const std::string& text);
    void WriteIntSetting(const std::string& section, const std::string& key, int value);
    void WriteBoolSetting(const std::string& section, const std::string& key, bool flag);

    // section + "\Software" while the engine's software rasterizer is in use, else
    // + "\Hardware".
    std::string GetEngineSubkey(const std::string& section) const;
    // One boolean "Ventrix <category>" per debug category; "Ventrix All" gives 0xFFFF.
    uint32_t GetDebugFlags(uint32_t defaultMask) const;

    // ---- "App" ----
    // The first character of "Language", upper-cased ('E' for English, also when empty).
    char GetLanguage() const;
    int GetRunCount() const;
    void IncrementRunCount();
    // Directories, each ending in a separator.
    std::string GetSaveGameDirectory() const;
    std::string GetScreenShotDirectory() const;
    int GetCDSpinDownTime() const;

    // ---- "Resources" ----
    std::string GetDefaultPaths() const;
    std::string GetCustomPaths() const;
    std::string GetVornDefaultPaths() const;
    std::string GetRemovablePaths() const;
    bool GetFastSpinDown() const;

    // ---- "Sound" ----
    enum SoundChannel { kSoundAll, kSoundSFX, kSoundAmbient, kSoundDialogue, kSoundMusic };
    bool GetSoundEnabled(SoundChannel channel) const;
    void SetSoundEnabled(SoundChannel channel, bool enabled);
    int GetVolume(SoundChannel channel) const;
    void SetVolume(SoundChannel channel, int volume);
    int GetSoundDataRate() const;
    int GetSoundMax() const;
    void SetSoundMax(int count);

    // ---- "Engine" ----
    // Rasterizer kind, size (completed from the standard modes), full screen, the 3D
    // device's GUID and monitor, starting from the engine's current mode.
    GDisplayMode GetDisplayMode() const;
    void SetDisplayMode(const GDisplayMode& mode);
    // "Start X" and "Start Y" as written; the window code reads them as positions.
    std::string GetStartX() const;
    std::string GetStartY() const;
    int GetAnimationFPS() const;
    bool GetSmoothMouse() const;
    bool GetCameraGlide() const;
    void SetCameraGlide(bool on);
    // The default comes from the sound manager's caption level.
    bool GetCaptions(bool def) const;
    void SetCaptions(bool on);
    bool GetCinematics() const;
    void SetCinematics(bool on);
    // Kilobytes; the default is the machine's physical memory.
    int GetMaxMemoryUsage() const;
    int GetMaxHWSurfaceMemoryUsage() const;
    int GetMaxSWSurfaceMemoryUsage() const;
    int GetMaxSWCacheMemoryUsage() const;
    // "x,y" as x / y; 0 when it is not two integers above 0.
    float GetAspectRatio() const;
    int GetStretchState() const;

    // ---- rendering, under the engine subkey; defaults from the render settings ----
    bool GetIncrementalRendering(bool def) const;
    void SetIncrementalRendering(bool on);
    bool GetMipMapping() const;
    void SetMipMapping(bool on);
    bool GetInterpolation() const;
    void SetInterpolation(bool on);
    bool GetTrilinearFiltering(bool def) const;
    void SetTrilinearFiltering(bool on);
    int GetMaxAnisotropyLevel() const;
    float GetGamma(float def) const;
    void SetGamma(float gamma);
    int GetLod() const;
    void SetLod(int lod);
    // 0 "Low", 1 "Medium", 2 "High".
    int GetSurfaceQuality() const;
    void SetSurfaceQuality(int quality);
    // 0 "Hide", 1 "WireframeNoFill", 2 "Wireframe", 3 "Plain", 4 "LMaps".
    int GetSceneShadeMode() const;
    void SetSceneShadeMode(int mode);
    // 0 "Hide", 1 "WireframeNoFill", 2 "Wireframe", 3 "Plain", 4 "Flat", 5 "Diffuse".
    int GetModelShadeMode() const;
    void SetModelShadeMode(int mode);

    // ---- "Bindings": virtual-key codes by key-binding action (0..31) ----
    static constexpr int kKeyBindingCount = 32;
    int GetKeyBinding(int action) const;
    void SetKeyBinding(int action, int code);
    // The key an action has before the player binds one (0 outside 0..31).
    static int GetDefaultKeyBinding(int action);

    // ---- "Debug" ----
    // (GetDebugFlags above.)

    const ConfigFile& GetIni() const { return *mIni; }

    // The game's completion of a screen size of which only one side is given: the other
    // comes from the standard modes, else the 4:3 ratio; 640 x 480 when either stays 0.
    static void CompleteResolution(int& width, int& height);

private:
    // Reports the first write of the run that did not reach the settings file.
    void NoteWrite(bool written, const std::string& key);

    bool mWriteFailed = false;
    // From the first failed write on, what was written this run, read before the files: a
    // setting the file refused still takes effect until the program ends.
    std::unique_ptr<plat::SettingsHive> mUnsaved;
    std::unique_ptr<plat::SettingsHive> mUser;
    std::unique_ptr<plat::SettingsHive> mMachine;
    std::unique_ptr<ConfigFile> mIni;
};
