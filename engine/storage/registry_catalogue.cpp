// The catalogue of settings: each getter and setter names its section, key and default.
#include "engine/storage/registry.h"

#include "engine/core/string_utils.h"
#include "engine/core/system_info.h"
#include "engine/core/text_forms.h"
#include "engine/core/ventrix.h"
#include "engine/storage/decimal_text.h"
#include "platform/os/key_of_char.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

// Each section name does double duty: the typed primitives append it to kKeyRoot for the hives and
// use it as the section name in the ini. Renaming one cuts the program off from what is already
// stored under the old name.
constexpr const char* kApp = "App";
constexpr const char* kResources = "Resources";
constexpr const char* kSound = "Sound";
constexpr const char* kEngine = "Engine";
constexpr const char* kBindings = "Bindings";
// The build mode names its own save directory key ("Production Save Game Path").
constexpr const char* kBuildMode = "Production";

// Indexed directly by SoundChannel, so the order must follow that enum: kSoundAll is 0 and picks
// "Sound Enabled", kSoundMusic is 4 and picks "Music Sound Enabled".
constexpr const char* kSoundSwitches[] = {"Sound Enabled", "SFX Sound Enabled",
                                          "Ambient Sound Enabled", "Dialogue Sound Enabled",
                                          "Music Sound Enabled"};
// Same order as kSoundSwitches, for the same reason.
constexpr const char* kVolumes[] = {"Volume", "SFX Volume", "Ambient Volume", "Dialogue Volume",
                                    "Music Volume"};

// In these name tables the position is the number callers see, while the name is what gets stored.
// Reordering a table therefore changes what existing settings mean to the callers.
constexpr const char* kSurfaceQualities[] = {"Low", "Medium", "High"};
constexpr const char* kSceneShadeModes[] = {"Hide", "WireframeNoFill", "Wireframe", "Plain",
                                            "LMaps"};
// The first four names agree with kSceneShadeModes, but 4 is "Flat" here and "LMaps" there, so a
// mode number of one table must not be passed to the other.
constexpr const char* kModelShadeModes[] = {"Hide", "WireframeNoFill", "Wireframe", "Plain",
                                            "Flat", "Diffuse"};

// The keys that type "=", "-" and "`" on the US layout; the player's keyboard decides when
// the binding is read.
constexpr int kVkOemPlus = 0xBB;
constexpr int kVkOemMinus = 0xBD;
constexpr int kVkOem3 = 0xC0;

// The actions 7, 8 and 11 are the rows "Gamma Up Key", "Gamma Down Key" and "Console Key" of
// kBindingTable. Moving those rows means changing the numbers here too; every other action keeps
// its table code.
int DefaultBinding(int action, int code) {
    const char typed = action == 7 ? '=' : action == 8 ? '-' : action == 11 ? '`' : '\0';
    if (typed == '\0')
        return code;
    // Only the low byte is the key code; the bits above it tell of modifier keys and are dropped,
    // so 0x0130 becomes 0x30. A result of zero or below means no usable key, and the US code from
    // the table stands in.
    const short key = plat::VkKeyScan(typed);
    return key > 0 ? (key & 0xFF) : code;
}

// The value name under "Bindings" and the virtual-key code used while nothing is stored under that
// name.
struct Binding {
    const char* key;
    int code;
};
// The row number is the action number callers pass. Several actions may share a code, as the
// "Skip" rows do with 27. A list shorter than kKeyBindingCount would still compile and leave rows
// with a null name, so the count and the rows must change together.
constexpr Binding kBindingTable[Registry::kKeyBindingCount] = {
    {"Back Key", 27},
    {"Top Key", 113},
    {"Inventory Key", 73},
    {"Pause Key", 80},
    {"Pause Key 2", 19},
    {"QuickSave Key", 116},
    {"QuickLoad Key", 117},
    {"Gamma Up Key", kVkOemPlus},
    {"Gamma Down Key", kVkOemMinus},
    {"Help Key", 112},
    {"Help Key 2", 72},
    {"Console Key", kVkOem3},
    {"Skip Action Key", 27},
    {"Skip Glide Key", 27},
    {"Skip Actor Walk Key", 27},
    {"Skip Dialogue Key", 27},
    {"Skip Movie Key", 27},
    {"Fwd Camera Key", 38},
    {"Back Camera Key", 40},
    {"Left Camera Key", 37},
    {"Right Camera Key", 39},
    {"Fwd Camera Key 2", 87},
    {"Back Camera Key 2", 83},
    {"Left Camera Key 2", 65},
    {"Right Camera Key 2", 68},
    {"Level Camera Key", 32},
    {"Walk Camera Mod Key", 1},
    {"Fly Camera Mod Key", 2},
    {"Strafe Camera Mod Key", 4},
    {"Pitch Camera Mod Key", 16},
    {"Level Camera Mod Key", 17},
    {"Fast Camera Mod Key", 18},
};

// The position is the mRendererKind of a display mode. GetDisplayMode also takes "primary", which
// is not in the table and so is never written back.
constexpr const char* kRasterizers[] = {"detect", "software",  "hardware", "secondary",
                                        "rgb",    "reference", "guid"};
// Must stay the position of "guid" in kRasterizers.
constexpr int kRasterizerGuid = 6;

// In bytes, and 0 while there is no system information; the defaults built on it then become 0
// kilobytes and "Low" surface quality.
unsigned PhysicalMemory() {
    const GSystemInfo* info = GetSystemInfo();
    return info ? info->m_PhysicalMemory : 0;
}

// N comes from the array itself, so a name added to a table is searched without further changes.
// Text that matches no name gives def.
template <std::size_t N>
int NameToValue(const char* const (&names)[N], const std::string& text, int def) {
    const int found = FindNameLinear(names, static_cast<int>(N), text.c_str(), false);
    return found < 0 ? def : found;
}

// A value outside the table gives an empty text. Once written, that counts as absent in a hive, so
// the next read moves on to the machine hive, the ini and the default.
template <std::size_t N> std::string ValueToName(const char* const (&names)[N], int value) {
    return value >= 0 && value < static_cast<int>(N) ? names[value] : "";
}

// A colon counts as an ending because "C:" means the current directory of that drive, while "C:\"
// would mean its root.
bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/' || path.back() == ':');
}

// "saves" becomes "saves\", while "saves/" is returned unchanged. Callers can then append a file
// name directly.
std::string WithSeparator(std::string path) {
    if (!EndsWithSeparator(path))
        path += '\\';
    return path;
}

// A directory that is found gets its slash here, so WithSeparator later leaves it alone and adds
// no backslash.
std::string WritableDirectory() {
    const std::string found = plat::FindWritableDirectory();
    return found.empty() ? found : found + "/";
}

} // namespace

// ---- "App" ----

char Registry::GetLanguage() const {
    // Only the first character counts: "german" and "G" both select 'G'.
    const std::string language = GetStringSetting(kApp, "Language", "English");
    // An ini line "Language=" gives an empty text; the strings file still needs a letter.
    return language.empty() ? 'E' : ToUpperAscii(language[0]);
}

int Registry::GetRunCount() const {
    return GetIntSetting(kApp, "Run Count", 0);
}

// The count is read from whichever store answers first but written to the user hive: an ini value
// of 4 becomes 5 there, and the hive answers from then on. If the write fails, the unsaved
// settings hold the new count, so a second call in the same run still goes up.
void Registry::IncrementRunCount() {
    WriteIntSetting(kApp, "Run Count", GetRunCount() + 1);
}

// Three sources in order: the build mode's own key, the general key, then a writable directory
// found by the platform layer.
std::string Registry::GetSaveGameDirectory() const {
    std::string directory =
        GetStringSetting(kApp, std::string(kBuildMode) + " " + "Save Game Path", "");
    // A build mode path that is no longer a directory is dropped, so that the general key gets its
    // turn. The path from the general key is taken as written.
    if (!directory.empty() && !plat::IsDirectory(plat::NativePath(directory)))
        directory.clear();
    if (directory.empty())
        directory = GetStringSetting(kApp, "Save Game Path", "");
    if (directory.empty())
        directory = WritableDirectory();
    return WithSeparator(directory);
}

// Like the save directory, but without a build mode key and without a check that the directory
// exists.
std::string Registry::GetScreenShotDirectory() const {
    std::string directory = GetStringSetting(kApp, "Screen Shot Path", "");
    if (directory.empty())
        directory = WritableDirectory();
    return WithSeparator(directory);
}

int Registry::GetCDSpinDownTime() const {
    return GetIntSetting(kApp, "CD Spin Down Time", 0);
}

// ---- "Resources" ----

std::string Registry::GetDefaultPaths() const {
    return GetStringSetting(kResources, "Default Paths", "");
}

std::string Registry::GetCustomPaths() const {
    return GetStringSetting(kResources, "Custom Paths", "");
}

std::string Registry::GetVornDefaultPaths() const {
    return GetStringSetting(kResources, "Vorn Default Paths", "");
}

std::string Registry::GetRemovablePaths() const {
    return GetStringSetting(kResources, "Removable Paths", "");
}

bool Registry::GetFastSpinDown() const {
    return GetBoolSetting(kResources, "Fast Spin Down", false);
}

// ---- "Sound" ----

bool Registry::GetSoundEnabled(SoundChannel channel) const {
    // The channel indexes the table unchecked, so it must be one of the five enumerators.
    // kSoundAll has a switch of its own; it is not combined with the other channels here.
    return GetBoolSetting(kSound, kSoundSwitches[channel], true);
}

void Registry::SetSoundEnabled(SoundChannel channel, bool enabled) {
    WriteBoolSetting(kSound, kSoundSwitches[channel], enabled);
}

// 100 is the default for every channel. Neither this getter nor SetVolume limits the range.
int Registry::GetVolume(SoundChannel channel) const {
    return GetIntSetting(kSound, kVolumes[channel], 100);
}

void Registry::SetVolume(SoundChannel channel, int volume) {
    WriteIntSetting(kSound, kVolumes[channel], volume);
}

int Registry::GetSoundDataRate() const {
    return GetIntSetting(kSound, "Sound Data Rate", 44100);
}

int Registry::GetSoundMax() const {
    return GetIntSetting(kSound, "Sound Max", 16);
}

void Registry::SetSoundMax(int count) {
    WriteIntSetting(kSound, "Sound Max", count);
}

// ---- "Engine" ----

void Registry::CompleteResolution(int& width, int& height) {
    // The table is needed because 1280 x 1024 is not 4:3: the ratio alone would complete a width
    // of 1280 with 960.
    static constexpr int kModes[][2] = {{512, 384},  {640, 480},   {800, 600},
                                        {1024, 768}, {1280, 1024}, {1600, 1200}};
    if (width != 0 && height == 0) {
        // The ratio comes first and a standard mode then overrides it: 1000 gives 750, while 1280
        // gives 960 and then 1024. The wider type keeps the multiplication from overflowing an
        // int.
        height = static_cast<int>(static_cast<long long>(width) * 3 / 4);
        for (const auto& mode : kModes) {
            if (mode[0] == width)
                height = mode[1];
        }
    } else if (height != 0 && width == 0) {
        // The same from the other side: a height of 1024 gives 1365 by the ratio, then 1280 from
        // the table.
        width = static_cast<int>(static_cast<long long>(height) * 4 / 3);
        for (const auto& mode : kModes) {
            if (mode[1] == height)
                width = mode[0];
        }
    }
    // Reached with both sides 0, or when the division rounds down to 0, as a width of 1 does. Two
    // sides that are both given pass through untouched, standard or not.
    if (width == 0 || height == 0) {
        width = 640;
        height = 480;
    }
}

GDisplayMode Registry::GetDisplayMode() const {
    GDisplayMode mode;
    // Starting from the engine's mode keeps its rasterizer kind when the setting is missing or
    // names nothing known. Without an engine, the default-constructed mode is the start.
    if (const Ventrix* engine = GetEngine())
        mode = engine->m_DisplayMode;
    const std::string rasterizer = GetStringSetting(kEngine, "Rasterizer", "");
    const int kind = NameToValue(kRasterizers, rasterizer, -1);
    if (kind >= 0)
        mode.mRendererKind = kind;
    else if (EqualNoCase(rasterizer, "primary"))
        mode.mRendererKind = 2;
    // The size does not fall back on the engine's mode: with neither side stored, both are 0 and
    // CompleteResolution makes them 640 x 480.
    int width = GetIntSetting(kEngine, "Screen Width", 0);
    int height = GetIntSetting(kEngine, "Screen Height", 0);
    CompleteResolution(width, height);
    mode.mWidth = width;
    mode.mHeight = height;
    mode.mFullScreen = GetBoolSetting(kEngine, "Full Screen", true) ? 1 : 0;
    mode.mMonitor = GetIntSetting(kEngine, "Monitor", 0);
    // The GUID is read only for the kind "guid". One that cannot be parsed names no device, so the
    // kind falls back to 0, "detect".
    if (mode.mRendererKind == kRasterizerGuid &&
        !StringToGuid(GetStringSetting(kEngine, "Rasterizer GUID", "").c_str(),
                      mode.mRasterizerGuid))
        mode.mRendererKind = 0;
    return mode;
}

void Registry::SetDisplayMode(const GDisplayMode& mode) {
    // Works on a copy, since the GUID is cleared for "detect": otherwise the device of an earlier
    // choice would stay in the settings.
    GDisplayMode written = mode;
    if (written.mRendererKind == 0)
        written.mRasterizerGuid = GGuid();
    WriteStringSetting(kEngine, "Rasterizer", ValueToName(kRasterizers, written.mRendererKind));
    WriteIntSetting(kEngine, "Screen Width", written.mWidth);
    WriteIntSetting(kEngine, "Screen Height", written.mHeight);
    WriteBoolSetting(kEngine, "Full Screen", written.mFullScreen != 0);
    // Written for every kind, though GetDisplayMode looks at it only when the rasterizer is
    // "guid".
    WriteStringSetting(kEngine, "Rasterizer GUID", GuidToString(written.mRasterizerGuid));
    WriteIntSetting(kEngine, "Monitor", written.mMonitor);
}

std::string Registry::GetStartX() const {
    return GetStringSetting(kEngine, "Start X", "");
}

std::string Registry::GetStartY() const {
    return GetStringSetting(kEngine, "Start Y", "");
}

int Registry::GetAnimationFPS() const {
    return GetIntSetting(kEngine, "Animation FPS", 15);
}

bool Registry::GetSmoothMouse() const {
    return GetBoolSetting(kEngine, "Smooth Mouse", true);
}

bool Registry::GetCameraGlide() const {
    return GetBoolSetting(kEngine, "Camera Glide", false);
}

void Registry::SetCameraGlide(bool on) {
    WriteBoolSetting(kEngine, "Camera Glide", on);
}

bool Registry::GetCaptions(bool def) const {
    return GetBoolSetting(kEngine, "Captions", def);
}

void Registry::SetCaptions(bool on) {
    WriteBoolSetting(kEngine, "Captions", on);
}

bool Registry::GetCinematics() const {
    return GetBoolSetting(kEngine, "Cinematics", true);
}

void Registry::SetCinematics(bool on) {
    WriteBoolSetting(kEngine, "Cinematics", on);
}

int Registry::GetMaxMemoryUsage() const {
    // Bytes to kilobytes: 67108864 gives 65536. The shift comes before the cast, so that sizes of
    // 2 GB and more do not turn negative.
    return GetIntSetting(kEngine, "Max Memory Usage", static_cast<int>(PhysicalMemory() >> 10));
}

int Registry::GetMaxHWSurfaceMemoryUsage() const {
    return GetIntSetting(kEngine, "Max HW Surface Memory Usage", 50);
}

int Registry::GetMaxSWSurfaceMemoryUsage() const {
    return GetIntSetting(kEngine, "Max SW Surface Memory Usage", 33);
}

int Registry::GetMaxSWCacheMemoryUsage() const {
    return GetIntSetting(kEngine, "Max SW Cache Memory Usage", 33);
}

float Registry::GetAspectRatio() const {
    // Read as a point: each number stops at its first unusable character and only a missing
    // comma fails, so "16,9" and "16, 9" give 16/9 and "4.5,3" gives 4/3.
    GPoint ratio;
    // A missing setting is an empty text without a comma and so gives 0. Asking for both numbers
    // to be above 0 also keeps a zero out of the division.
    if (!StringToPoint(GetStringSetting(kEngine, "Aspect Ratio", "").c_str(), ratio) ||
        ratio.x <= 0 || ratio.y <= 0)
        return 0.0f;
    // Converted before dividing, since integer division would turn 4/3 into 1.
    return static_cast<float>(ratio.x) / static_cast<float>(ratio.y);
}

int Registry::GetStretchState() const {
    return GetIntSetting(kEngine, "Stretch State", 0);
}

// ---- rendering, under the engine subkey ----

bool Registry::GetIncrementalRendering(bool def) const {
    // The subkey is worked out anew at each call, so "Engine\Software" and "Engine\Hardware" hold
    // separate values. After a change of rasterizer the same getter answers from the other set.
    return GetBoolSetting(GetEngineSubkey(kEngine), "Incremental Rendering", def);
}

void Registry::SetIncrementalRendering(bool on) {
    WriteBoolSetting(GetEngineSubkey(kEngine), "Incremental Rendering", on);
}

bool Registry::GetMipMapping() const {
    return GetBoolSetting(GetEngineSubkey(kEngine), "Mip Mapping", true);
}

void Registry::SetMipMapping(bool on) {
    WriteBoolSetting(GetEngineSubkey(kEngine), "Mip Mapping", on);
}

bool Registry::GetInterpolation() const {
    return GetBoolSetting(GetEngineSubkey(kEngine), "Interpolation", true);
}

void Registry::SetInterpolation(bool on) {
    WriteBoolSetting(GetEngineSubkey(kEngine), "Interpolation", on);
}

bool Registry::GetTrilinearFiltering(bool def) const {
    return GetBoolSetting(GetEngineSubkey(kEngine), "Trilinear Filtering", def);
}

void Registry::SetTrilinearFiltering(bool on) {
    WriteBoolSetting(GetEngineSubkey(kEngine), "Trilinear Filtering", on);
}

int Registry::GetMaxAnisotropyLevel() const {
    return GetIntSetting(GetEngineSubkey(kEngine), "Max Anisotropy Level", 0);
}

float Registry::GetGamma(float def) const {
    // Gamma is kept as text, since the typed primitives know only strings, integers and booleans.
    // The empty default tells a missing value apart from a stored one.
    const std::string text = GetStringSetting(GetEngineSubkey(kEngine), "Gamma", "");
    return text.empty() ? def : ParseDecimalNumber(text);
}

void Registry::SetGamma(float gamma) {
    char text[64];
    // Six decimals: 1.2 is stored as "1.200000". The largest float takes 39 digits before the
    // point, so 64 characters are enough.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(gamma));
    WriteStringSetting(GetEngineSubkey(kEngine), "Gamma", text);
}

int Registry::GetLod() const {
    return GetIntSetting(GetEngineSubkey(kEngine), "Lod", 50);
}

void Registry::SetLod(int lod) {
    WriteIntSetting(GetEngineSubkey(kEngine), "Lod", lod);
}

int Registry::GetSurfaceQuality() const {
    // 50331648 bytes are 48 MB: from there on the default is 1, "Medium", below it 0, "Low".
    // "High" has to be chosen by a setting.
    const int def = PhysicalMemory() >= 50331648u ? 1 : 0;
    return NameToValue(kSurfaceQualities,
                       GetStringSetting(GetEngineSubkey(kEngine), "Surface Quality", ""), def);
}

void Registry::SetSurfaceQuality(int quality) {
    WriteStringSetting(GetEngineSubkey(kEngine), "Surface Quality",
                       ValueToName(kSurfaceQualities, quality));
}

int Registry::GetSceneShadeMode() const {
    // The fallback 4 is "LMaps", the last scene mode; it also answers for a stored name the table
    // lacks.
    return NameToValue(kSceneShadeModes,
                       GetStringSetting(GetEngineSubkey(kEngine), "Scene Shade Mode", ""), 4);
}

void Registry::SetSceneShadeMode(int mode) {
    WriteStringSetting(GetEngineSubkey(kEngine), "Scene Shade Mode",
                       ValueToName(kSceneShadeModes, mode));
}

int Registry::GetModelShadeMode() const {
    // The fallback 5 is "Diffuse", the last model mode.
    return NameToValue(kModelShadeModes,
                       GetStringSetting(GetEngineSubkey(kEngine), "Model Shade Mode", ""), 5);
}

void Registry::SetModelShadeMode(int mode) {
    WriteStringSetting(GetEngineSubkey(kEngine), "Model Shade Mode",
                       ValueToName(kModelShadeModes, mode));
}

// ---- "Bindings" ----

int Registry::GetKeyBinding(int action) const {
    if (action < 0 || action >= kKeyBindingCount)
        return 0;
    // The default is worked out before the lookup, so the keyboard is asked even when the player
    // has bound the key. A stored 0 is a value like any other and does not bring the default back.
    return GetIntSetting(kBindings, kBindingTable[action].key,
                         DefaultBinding(action, kBindingTable[action].code));
}

// Static, because it consults no store: the answer comes from the table and the current keyboard
// alone.
int Registry::GetDefaultKeyBinding(int action) {
    if (action < 0 || action >= kKeyBindingCount)
        return 0;
    return DefaultBinding(action, kBindingTable[action].code);
}

void Registry::SetKeyBinding(int action, int code) {
    // An action out of range is ignored, matching the 0 that GetKeyBinding returns for it. The
    // code is stored unchecked, and other actions already using it keep it.
    if (action >= 0 && action < kKeyBindingCount)
        WriteIntSetting(kBindings, kBindingTable[action].key, code);
}
