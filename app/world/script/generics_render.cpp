// Script commands on the renderer's settings (shade modes, shadows, surface quality, lighting,
// incremental drawing) and on writing sprites and textures out as images.
#include "app/world/base/game_host.h"
#include "app/world/script/generics.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/display/image_reader.h"
#include "engine/display/surface.h"
#include "engine/render/anim_ops.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/registry.h"

#include <cstdio>
#include <string>

namespace {
// A name's position in its list is the mode number handed to the render settings, so the order
// matters as much as the spelling. "Plain" is 3 in both lists, while 4 means "LMaps" for the scene
// and "Flat" for models.
const char* const kSceneShadeModes[] = {"Hide", "WireframeNoFill", "Wireframe", "Plain", "LMaps"};
const char* const kModelShadeModes[] = {"Hide", "WireframeNoFill", "Wireframe", "Plain",
                                        "Flat", "Diffuse"};

// Gives the position of the name in the list, ignoring case, or -1 for a null or unknown name:
// "wireframe" gives 2. The list's length is deduced from the array, so adding a mode needs no
// separate count.
template <std::size_t N> int FindMode(const char* const (&names)[N], const char* name) {
    for (std::size_t i = 0; i < N; ++i)
        if (name != nullptr && IsEqualNoCase(names[i], name))
            return static_cast<int>(i);
    return -1;
}

render::GRenderSettings& Settings() {
    return render::GetRenderSettings();
}

// The "shadow" texture is loaded only for the blobby type; the other types pass handle 0. Without
// an engine nothing changes and the result is 1.
int SetShadowType(int type) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return 1;
    engine->SetShadowType(type, type == kShadowBlobby ? render::LoadTexture("shadow") : 0);
    return 0;
}

int SetSurfaceQuality(int quality) {
    render::GRenderSettings& settings = Settings();
    // Asking for the quality already in force ends here, with no registry write and no repainting
    // of faces.
    if (settings.m_SurfaceQuality == quality)
        return 0;
    // Inside this block the name settings means the registry and hides the render settings of the
    // same name; below it the render settings are meant again.
    if (Registry* settings = GetGameHost().GetRegistry())
        settings->SetSurfaceQuality(quality);
    // The new quality has to be in place before RebuildFaces runs, or the faces would be painted
    // for the old one.
    settings.SetSurfaceQuality(quality);
    // The faces are painted into textures of the quality's size.
    if (Scene::mpCurrentScene != nullptr && Scene::mpCurrentScene->mpSceneData != nullptr)
        Scene::mpCurrentScene->mpSceneData->RebuildFaces();
    return 0;
}

// Fails with 1 while the host has no game to apply the setting to.
int SetIncremental(bool on) {
    GameHost& game = GetGameHost();
    if (!game.HasGame())
        return 1;
    game.SetIncrementalRendering(on, false);
    return 0;
}

// A null surface counts as a failed write, so callers can pass on what GetSurface returns without
// testing it first.
bool WriteSurface(GSurface* surface, const std::string& fileName) {
    return surface != nullptr && surface->SaveImage(fileName.c_str(), kImageBmp24, 1);
}
} // namespace

// An unknown mode name returns 1 and leaves the current mode as it was.
int Generics::SetSceneShadeMode(const char* mode) {
    const int index = FindMode(kSceneShadeModes, mode);
    if (index < 0)
        return 1;
    Settings().SetSceneShadeMode(index);
    return 0;
}

int Generics::SetModelShadeMode(const char* mode) {
    const int index = FindMode(kModelShadeModes, mode);
    if (index < 0)
        return 1;
    Settings().SetModelShadeMode(index);
    return 0;
}

int Generics::SetRenderFlat() {
    Settings().SetRenderFlat();
    return 0;
}

int Generics::SetRenderShaded() {
    Settings().SetRenderShaded();
    return 0;
}

int Generics::SetRenderFull() {
    Settings().SetRenderFull();
    return 0;
}

int Generics::SetRenderWireframe() {
    Settings().SetRenderWireframe();
    return 0;
}

int Generics::SetRenderWireframeNoFill() {
    Settings().SetRenderWireframeNoFill();
    return 0;
}

int Generics::SetShadowTypeNone() {
    return SetShadowType(kShadowNone);
}

int Generics::SetShadowTypeBlobby() {
    return SetShadowType(kShadowBlobby);
}

int Generics::SetShadowTypeModel() {
    return SetShadowType(kShadowModel);
}

int Generics::SetSurfaceLow() {
    return SetSurfaceQuality(0);
}

int Generics::SetSurfaceNormal() {
    return SetSurfaceQuality(1);
}

int Generics::SetSurfaceHigh() {
    return SetSurfaceQuality(2);
}

// Sets the one filter bit and leaves the other filter flags alone; Disable2xLighting clears the
// same bit.
int Generics::Enable2xLighting() {
    Settings().m_FilterFlags |= render::kFilter2xLighting;
    return 0;
}

int Generics::Disable2xLighting() {
    Settings().m_FilterFlags &= ~render::kFilter2xLighting;
    return 0;
}

// The value goes out through the pointer, which must not be null; the return value is only the
// status.
int Generics::GetLight2xMax(float* result) {
    *result = Settings().m_Light2xMax;
    return 0;
}

int Generics::SetLight2xMax(float max) {
    Settings().m_Light2xMax = max;
    return 0;
}

int Generics::EnableIncrementalRendering() {
    return SetIncremental(true);
}

int Generics::DisableIncrementalRendering() {
    return SetIncremental(false);
}

int Generics::SaveSprite(const char* spriteName, const char* fileName) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || spriteName == nullptr || fileName == nullptr || *fileName == '\0')
        return 1;
    // Handle 0 means the sprite could not be loaded, and the image is then not attempted.
    const std::uint32_t sprite = engine->TryLoadSprite(spriteName, 0);
    return sprite != 0 && engine->SaveSpriteImage(sprite, fileName) ? 0 : 1;
}

// Surface index -1 asks SaveTextureX for every surface of the texture, each in its own file.
int Generics::SaveTexture(const char* textureName, const char* fileName) {
    return SaveTextureX(textureName, -1, fileName);
}

int Generics::SaveTextureX(const char* textureName, int surfaceIndex, const char* fileName) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || textureName == nullptr || fileName == nullptr || *fileName == '\0')
        return 1;
    // A texture without a file of its own would be the fallback picture, not the one asked for.
    const std::string name = textureName;
    // Checks for the name with either extension, so "wall" needs "wall.bmp" or "wall.mul" in the
    // file manager.
    if (gFileMgr == nullptr ||
        !(gFileMgr->Exists((name + ".bmp").c_str()) || gFileMgr->Exists((name + ".mul").c_str())))
        return 1;
    const render::GTextureHandle handle = render::LoadTexture(*engine, textureName, true);
    render::GTexture* texture = handle != 0 ? render::GetTexture(*engine, handle) : nullptr;
    if (texture == nullptr)
        return 1;
    const int count = texture->GetLevelCount();
    // A single surface is written under the file name exactly as given. With 4 levels the valid
    // indices are 0 to 3, and any other value except -1 returns 1.
    if (surfaceIndex != -1) {
        if (surfaceIndex < 0 || surfaceIndex >= count)
            return 1;
        return WriteSurface(texture->GetSurface(surfaceIndex), fileName) ? 0 : 1;
    }
    // For all surfaces the text from the last dot on is cut off and a numbered ending added:
    // "out.bmp" becomes "out_000.bmp", "out_001.bmp" and so on.
    std::string base = fileName;
    if (const std::size_t dot = base.rfind('.'); dot != std::string::npos)
        base.resize(dot);
    for (int i = 0; i < count; ++i) {
        char suffix[24];
        // The number is padded to three digits but grows past 999; even the longest int fits the
        // 24 characters.
        std::snprintf(suffix, sizeof suffix, "_%03d.bmp", i);
        // The first failed write ends the loop with 1, and images already written stay on disk.
        if (!WriteSurface(texture->GetSurface(i), base + suffix))
            return 1;
    }
    return 0;
}
