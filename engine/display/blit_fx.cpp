// Blend records: defaults, names, persistence and reading from configuration files.
#include "engine/display/blit_fx.h"

#include "engine/core/resource.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/storage/config_file.h"
#include "engine/storage/member_persist.h"

#include <string>

namespace {

// Turns blend records and mode numbers into names and back, for saved games and configuration
// files. In each name table the position is the value, so reordering or inserting names changes
// what the numbers mean. The public name functions each bind one table to the shared NameOf and
// Parse, and the persist functions hand them on as callbacks. Reading a record from a
// configuration file takes its own path, with fixed defaults.
const char* const kBlitNames[] = {"None", "Add"};
const char* const kFillNames[] = {"None", "Old"};
const char* const kShadowNames[] = {"None", "Blobby", "Model"};
const char* const kSceneShadeNames[] = {"Hide", "WireframeNoFill", "Wireframe", "Plain", "LMaps"};
// The first four names match the scene table, but value 4 is "Flat" here and "LMaps" there, so the
// two kinds of value cannot be exchanged.
const char* const kModelShadeNames[] = {"Hide", "WireframeNoFill", "Wireframe", "Plain",
                                        "Flat", "Diffuse"};
const char* const kQualityNames[] = {"Low", "Normal", "High"};

// The table's length is deduced from the array, so an added name is covered at once. A negative
// value or one past the end gives null: for kBlitNames, 1 gives "Add" and 2 gives null.
template <std::size_t N> const char* NameOf(const char* const (&names)[N], int value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[value] : nullptr;
}

// Case is ignored, so "add" gives 1 with kBlitNames. On a null or unknown name, value is left as
// it was.
template <std::size_t N> bool Parse(const char* const (&names)[N], const char* name, int& value) {
    if (!name)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (CompareNoCase(name, names[i]) == 0) {
            value = static_cast<int>(i);
            return true;
        }
    return false;
}

// An 8-bit bitmap handle as the bitmap's name; reading finds or enters the bitmap by name
// without loading it.
bool PersistBitmapName(GPersistState& s, const char* name, std::uint32_t& handle,
                       std::uint32_t def) {
    Ventrix* engine = GetEngine();
    std::string text;
    // A handle that finds no bitmap is saved as an empty name, which reads back as handle 0.
    if (s.IsSaving() && engine)
        if (const GResource* bitmap = engine->m_Bitmap8s.Get(handle))
            text = bitmap->GetName();
    // The same call serves both directions: text goes out when saving and is filled in when
    // loading.
    const bool ok = s.PersistString(name, text);
    if (s.IsSaving())
        return ok;
    if (!ok) {
        handle = def;
        return false;
    }
    // An empty name is a valid "no bitmap", so it succeeds with 0 and does not fall back to the
    // default.
    if (text.empty()) {
        handle = 0;
        return true;
    }
    // With no engine, or when the bitmap cannot be entered, the handle becomes 0, not def, and the
    // result is false.
    handle = engine ? engine->LoadBitmap8(text.c_str(), false) : 0;
    return handle != 0;
}

} // namespace

const GBlitFx& InitDefaultBlitFx() {
    // Built on the first call and shared by all callers, so the returned reference stays good.
    static const GBlitFx kDefault{};
    return kDefault;
}

const GBlend& InitDefaultBlend() {
    static const GBlend kDefault{};
    return kDefault;
}

const char* BlitFunctionName(int value) {
    return NameOf(kBlitNames, value);
}
bool ParseBlitFunction(const char* name, int& value) {
    return Parse(kBlitNames, name, value);
}
const char* FillFunctionName(int value) {
    return NameOf(kFillNames, value);
}
bool ParseFillFunction(const char* name, int& value) {
    return Parse(kFillNames, name, value);
}
const char* ShadowTypeName(int value) {
    return NameOf(kShadowNames, value);
}
bool ParseShadowType(const char* name, int& value) {
    return Parse(kShadowNames, name, value);
}
const char* SceneShadeModeName(int value) {
    return NameOf(kSceneShadeNames, value);
}
bool SceneShadeModeFromName(const char* name, int& value) {
    return Parse(kSceneShadeNames, name, value);
}
const char* ModelShadeModeName(int value) {
    return NameOf(kModelShadeNames, value);
}
bool ModelShadeModeFromName(const char* name, int& value) {
    return Parse(kModelShadeNames, name, value);
}
const char* QualityLevelName(int value) {
    return NameOf(kQualityNames, value);
}
bool ParseQualityLevel(const char* name, int& value) {
    return Parse(kQualityNames, name, value);
}

bool PersistBlitFx(GPersistState& s, const char* name, GBlitFx& value, const GBlitFx& def) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok =
        PersistValueName(s, "mFunction", value.mFunction, &BlitFunctionName, 2, def.mFunction);
    // The call stands before "&& ok" so that it runs even after an earlier member failed; with the
    // order reversed, one failure would skip the members after it.
    ok = PersistFloat(s, "mSrcOpacity", value.mSrcOpacity, def.mSrcOpacity) && ok;
    ok = PersistFloat(s, "mDstOpacity", value.mDstOpacity, def.mDstOpacity) && ok;
    ok = PersistBitmapName(s, "mAlphaChannel", value.mAlphaChannel, def.mAlphaChannel) && ok;
    return ok;
}

bool PersistBlend(GPersistState& s, const char* name, GBlend& value, const GBlend& def) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok =
        PersistValueName(s, "mFunction", value.mFunction, &FillFunctionName, 2, def.mFunction);
    ok = PersistFloat(s, "mOpacity", value.mOpacity, def.mOpacity) && ok;
    return ok;
}

void GetBlitFx(const ConfigFile& file, GBlitFx& fx, const char* prefix) {
    // The prefix is joined as it stands, with no separator: "Glow " gives the key "Glow Source
    // Opacity".
    const std::string p = prefix ? prefix : "";
    const std::string function = file.GetString(p + "Function", "");
    // A missing or unknown function name quietly becomes kBlitNone; no error is raised.
    fx.mFunction = CompareNoCase(function, "Add") == 0 ? kBlitAdd : kBlitNone;
    // Opacities are taken as written, without limiting their range here.
    fx.mSrcOpacity = file.GetFloat(p + "Source Opacity", 1.0f);
    fx.mDstOpacity = file.GetFloat(p + "Destination Opacity", 1.0f);
    const std::string alpha = file.GetString(p + "Alpha Channel", "");
    fx.mAlphaChannel = 0;
    if (!alpha.empty()) {
        if (Ventrix* engine = GetEngine())
            fx.mAlphaChannel = engine->LoadBitmap8(alpha.c_str(), false);
        // Naming an alpha channel without a function implies kBlitAdd, even if the bitmap gave
        // handle 0. An explicit "None" is not empty, so it keeps kBlitNone.
        if (function.empty())
            fx.mFunction = kBlitAdd;
    }
}
