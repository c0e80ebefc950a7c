#pragma once
// The effect of a sprite blit and of a colour fill, their defaults, their names and their
// persistence, with the name tables of the render settings' small enumerations.
#include <cstdint>

class GPersistState;
class ConfigFile;

enum : int { kBlitNone = 0, kBlitAdd = 1 };
enum : int { kFillNone = 0, kFillOld = 1 };

struct GBlitFx {
    int mFunction = kBlitNone;
    float mSrcOpacity = 1.0f;
    float mDstOpacity = 1.0f;
    std::uint32_t mAlphaChannel = 0; // GBitmap8Handle, 0 for none
    std::uint32_t mReserved = 0;     // read by no blit
};

// The fill blend record.
struct GBlend {
    int mFunction = kFillNone;
    float mOpacity = 1.0f;
};

// The process-wide defaults a persisted member falls back to.
const GBlitFx& InitDefaultBlitFx();
const GBlend& InitDefaultBlend();

// Names: the value's name, or null outside the table. Parsing ignores case; an unknown name
// leaves the value unchanged and answers false.
const char* BlitFunctionName(int value);
bool ParseBlitFunction(const char* name, int& value);
const char* FillFunctionName(int value);
bool ParseFillFunction(const char* name, int& value);
const char* ShadowTypeName(int value);
bool ParseShadowType(const char* name, int& value);
const char* SceneShadeModeName(int value);
bool SceneShadeModeFromName(const char* name, int& value);
const char* ModelShadeModeName(int value);
bool ModelShadeModeFromName(const char* name, int& value);
const char* QualityLevelName(int value);
bool ParseQualityLevel(const char* name, int& value);

// A member scope named by the member; true when every member was present.
bool PersistBlitFx(GPersistState& state, const char* name, GBlitFx& value, const GBlitFx& def);
bool PersistBlend(GPersistState& state, const char* name, GBlend& value, const GBlend& def);

// Reads prefix + "Function", "Source Opacity", "Destination Opacity" and "Alpha Channel" from
// the configuration file's current section (what ConfigFile::GetBlitFx does); the fifth field
// is left as it was. An alpha channel is entered in the engine's 8-bit bitmap table without
// loading it; naming one without a function makes the blit additive.
void GetBlitFx(const ConfigFile& file, GBlitFx& fx, const char* prefix);
