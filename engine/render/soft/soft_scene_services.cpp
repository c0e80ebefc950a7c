/*
 * Points the function slots of SceneServices() at lambdas that answer from the engine's texture
 * table, so a scene can query a texture by its handle alone. Most of them go through Image, which
 * resolves the handle, loads the texture and picks one of its surfaces. A handle that resolves to
 * nothing gives zero or false, not an error.
 */
#include "engine/render/soft/soft_scene_services.h"

#include "engine/core/ventrix.h"
#include "engine/display/surface.h"
#include "engine/render/scene.h"
#include "engine/render/soft/soft_scene_texels.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"

namespace render::soft {

namespace {

// Load runs on every call, before the surface is asked for. The result may be null, so callers
// test it; they borrow the pointer and release nothing.
GSurface* Image(GTextureHandle handle, int image) {
    GTexture* texture = SceneTexture(handle);
    if (texture == nullptr)
        return nullptr;
    texture->Load();
    return texture->GetSurface(image);
}

} // namespace

void InstallSceneTextureServices() {
    GSceneServices& s = SceneServices();
    // Without an engine the handle is 0, which SceneTexture maps to null, so later queries on it
    // get their empty answers.
    s.loadWithFormat = [](const char* name, int format, int quality) -> GTextureHandle {
        Ventrix* engine = GetEngine();
        return engine != nullptr ? LoadTexture(*engine, name, true, format, quality) : 0;
    };
    // Both outputs are written even on failure, as 0 x 0.
    s.size = [](GTextureHandle texture, int& width, int& height) {
        GSurface* top = Image(texture, 0);
        width = top != nullptr ? top->GetWidth() : 0;
        height = top != nullptr ? top->GetHeight() : 0;
        return width > 0 && height > 0;
    };
    s.pixel = [](GTextureHandle texture, int x, int y) -> std::uint32_t {
        GSurface* top = Image(texture, 0);
        return top != nullptr ? top->GetPixel(x, y) : 0;
    };
    s.isTransparent = [](GTextureHandle texture) {
        GSurface* top = Image(texture, 0);
        return top != nullptr && top->IsTransparent();
    };
    s.isTransparentTexel = [](GTextureHandle texture, int x, int y) {
        GSurface* top = Image(texture, 0);
        return top != nullptr && top->IsTransparentAt(x, y);
    };
    s.imageCount = [](GTextureHandle texture) {
        GTexture* t = SceneTexture(texture);
        if (t == nullptr)
            return 0;
        t->Load();
        return t->GetLevelCount();
    };
    // Succeeds whenever the surface exists, whereas size also requires both sides to be positive.
    s.imageSize = [](GTextureHandle texture, int image, int& width, int& height) {
        GSurface* surface = Image(texture, image);
        width = surface != nullptr ? surface->GetWidth() : 0;
        height = surface != nullptr ? surface->GetHeight() : 0;
        return surface != nullptr;
    };
    s.imagePixel = [](GTextureHandle texture, int image, int x, int y) -> std::uint32_t {
        GSurface* surface = Image(texture, image);
        return surface != nullptr ? surface->GetPixel(x, y) : 0;
    };
}

} // namespace render::soft
