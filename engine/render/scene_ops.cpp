/*
 * Connects scenes to the engine in two directions. Going out, InstallSceneServices fills shared
 * tables of callbacks, through which scene code reaches textures, sizes and texels, and other code
 * reaches scenes and their shared draw buffers. Coming in, the functions by handle turn a handle
 * into a scene through GetScene, answer a neutral result when that gives null, and otherwise pass
 * the call on. The callbacks capture nothing and ask for the engine on each call, so they hold no
 * pointer to it between calls. Setters that change what a scene shows finish by notifying the
 * engine, after the scene itself has been updated.
 */
#include "engine/render/scene_ops.h"

#include "engine/core/cached_cast.h"
#include "engine/core/render_services.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/display/render_device.h"
#include "engine/display/surface.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"
#include "engine/render/scene_draw.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "platform/display/surface.h"

namespace render {

namespace {

// Null without an engine, which lets the callbacks below fall back to their defaults with a single
// null test.
GTexture* TextureOf(GTextureHandle handle) {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? GetTexture(*engine, handle) : nullptr;
}

// The image (level) of a texture, loading the texture when needed.
GSurface* ImageOf(GTextureHandle handle, int image) {
    GTexture* texture = TextureOf(handle);
    return texture != nullptr ? texture->GetSurface(image) : nullptr;
}

// The shared last step of the setters below; it must follow the change, so that whoever redraws in
// response sees the new state.
void Changed(Ventrix& engine) {
    engine.OnRenderStateChanged();
}

// The device's texture limits for the sky split, read when scenes are made (the device may
// come after the services were installed).
void ReadDeviceLimits() {
    const GRenderDevice* device = GetRenderDevice();
    // Zero in both limits stands for no device. Both are rewritten on each call, so limits from an
    // earlier device do not linger.
    SceneServices().maxTextureWidth = device != nullptr ? device->mMaxSizeX : 0;
    SceneServices().maxTextureHeight = device != nullptr ? device->mMaxSizeY : 0;
}

// Describes a texture for model drawing. The result keeps its default members when the texture has
// no top image or that image is a memory-pixel one, so a caller has to accept a result without a
// surface.
GRenderTexture ResolveTexture(GTextureHandle handle) {
    GRenderTexture out;
    GTexture* texture = TextureOf(handle);
    GSurface* top = texture != nullptr ? texture->GetSurface(0) : nullptr;
    if (top == nullptr || top->IsMemoryPixel())
        return out;
    // shared_from_this makes the result a co-owner, so the platform surface stays alive while the
    // result holds it, even if the texture lets go of its own reference.
    if (plat::Surface* surface = texture->GetD3DTexture(0))
        out.surface = surface->shared_from_this();
    out.transparent = top->IsTransparent();
    // The top image counts as one level, so a count of 1 means there are no smaller ones.
    out.mipmapped = top->GetMipLevels() > 1;
    return out;
}

} // namespace

void InstallSceneServices() {
    GSceneServices& s = SceneServices();
    s.loadWithFormat = [](const char* name, int format, int quality) -> GTextureHandle {
        Ventrix* engine = GetEngine();
        return engine != nullptr ? LoadTexture(*engine, name, false, format, quality) : 0;
    };
    // On false, width and height are left as the caller set them; HitFace and PickSky therefore
    // start them at 0 and test the result before using them.
    s.size = [](GTextureHandle texture, int& width, int& height) {
        GSurface* image = ImageOf(texture, 0);
        if (image == nullptr)
            return false;
        width = image->GetWidth();
        height = image->GetHeight();
        return true;
    };
    // 0 is also a possible texel value, so a caller that must tell a missing image from a zero
    // texel has to ask for the size first.
    s.pixel = [](GTextureHandle texture, int x, int y) -> std::uint32_t {
        GSurface* image = ImageOf(texture, 0);
        return image != nullptr ? image->GetPixel(x, y) : 0;
    };
    s.isTransparent = [](GTextureHandle texture) {
        GSurface* image = ImageOf(texture, 0);
        return image != nullptr && image->IsTransparent();
    };
    s.isTransparentTexel = [](GTextureHandle texture, int x, int y) {
        GSurface* image = ImageOf(texture, 0);
        return image != nullptr && image->IsTransparentAt(x, y);
    };
    s.imageCount = [](GTextureHandle texture) {
        GTexture* t = TextureOf(texture);
        // Image 0 is fetched before the count is asked for, because fetching it may load the
        // texture; a texture without a top image counts as having none.
        return t != nullptr && t->GetSurface(0) != nullptr ? t->GetLevelCount() : 0;
    };
    s.imageSize = [](GTextureHandle texture, int image, int& width, int& height) {
        GSurface* surface = ImageOf(texture, image);
        if (surface == nullptr)
            return false;
        width = surface->GetWidth();
        height = surface->GetHeight();
        return true;
    };
    s.imagePixel = [](GTextureHandle texture, int image, int x, int y) -> std::uint32_t {
        GSurface* surface = ImageOf(texture, image);
        return surface != nullptr ? surface->GetPixel(x, y) : 0;
    };
    // Copies one quarter of a sky face into a texture of its own. Quarters run row by row: 0 top
    // left, 1 top right, 2 bottom left, 3 bottom right.
    s.makeQuarter = [](GTextureHandle face, int quarter, const char* name) -> GTextureHandle {
        Ventrix* engine = GetEngine();
        GTexture* source = TextureOf(face);
        GSurface* top = source != nullptr ? source->GetSurface(0) : nullptr;
        // A side below 2 would halve to 0 and leave nothing to copy.
        if (engine == nullptr || top == nullptr || top->GetWidth() < 2 || top->GetHeight() < 2)
            return 0;
        const GTextureHandle made = LoadTexture(*engine, name, false, source->m_Format, 2);
        GTexture* texture = GetTexture(*engine, made);
        // Integer halves: with an odd side of 5 each quarter gets 2, and the last row or column
        // belongs to no quarter.
        const int w = top->GetWidth() / 2, h = top->GetHeight() / 2;
        if (texture == nullptr || !texture->CreateBlank(w, h, false))
            return 0;
        // The remainder picks the column and the quotient the row. For a 512 by 512 face, w and h
        // are 256, so quarter 3 reads from (256, 256) to (512, 512) and quarter 1 from (256, 0) to
        // (512, 256).
        const GRect from(quarter % 2 * w, quarter / 2 * h, quarter % 2 * w + w,
                         quarter / 2 * h + h);
        texture->BlitFromTexture(*source, GPoint(0, 0), &from, nullptr);
        return made;
    };
    s.destroy = [](GTextureHandle texture) {
        Ventrix* engine = GetEngine();
        // The handle is resolved first and Delete is skipped for null, so destroying a handle that
        // names no texture does nothing.
        if (GTexture* t = engine != nullptr ? GetTexture(*engine, texture) : nullptr)
            engine->m_Textures.Delete(t);
    };
    ReadDeviceLimits();

    GSceneSeam& seam = RenderHooks().scenes;
    // Passes load as false, so LoadScene finds or makes the entry without calling Load on it.
    seam.load = [](const char* name) -> GSceneHandle {
        Ventrix* engine = GetEngine();
        return engine != nullptr ? LoadScene(*engine, name, nullptr, false) : 0;
    };
    seam.lock = [](GSceneHandle h) {
        if (Ventrix* engine = GetEngine())
            LockScene(*engine, h);
    };
    seam.unlock = [](GSceneHandle h) {
        if (Ventrix* engine = GetEngine())
            UnlockScene(*engine, h);
    };
    seam.setModelVisible = [](GSceneHandle h, const char* model, bool visible) {
        if (Ventrix* engine = GetEngine())
            SetSceneModelVisible(*engine, h, model, visible);
    };
    seam.setModelTexture = [](GSceneHandle h, const char* model, GTextureHandle texture) {
        if (Ventrix* engine = GetEngine())
            SetSceneModelTexture(*engine, h, model, texture);
    };
    // Fills the slot only while it is empty, so a resolver set earlier keeps its place.
    if (TextureResolver() == nullptr)
        TextureResolver() = ResolveTexture;

    GSceneRendererHooks& renderer = SceneRendererHooks();
    renderer.hardwareStartup = &GHardwareScene::ReserveBuffers;
    renderer.hardwareShutdown = &GHardwareScene::FreeBuffers;
    renderer.hardwareTrim = &GHardwareScene::TrimBuffers;
    // Closes levels left open, innermost first. The loop relies on EndRender lowering renderLevel;
    // if it did not, this would not end.
    renderer.closeRenderLevels = [] {
        while (RenderContext().renderLevel > 0)
            EndRender();
    };
    // Writes through both pointers without a test, so both must be valid.
    renderer.triangleCounts = [](int* drawn, int* submitted) {
        *drawn = RenderContext().trianglesDrawn;
        *submitted = RenderContext().trianglesSubmitted;
    };
    renderer.reapplyGamma = [] {
        GRenderSettings& settings = GetRenderSettings();
        settings.SetGamma(settings.m_Gamma, true);
    };
    // A change of surface quality: the device's scenes read their surfaces again (their
    // textures come back at the new quality), and the game redraws what shows them.
    GRenderSettingsHooks& settings = GetRenderSettings().mHooks;
    // Goes by table index and turns each match back into a handle for ReloadScene. The cast leaves
    // out empty slots and scenes of other kinds, and unloaded scenes are skipped because they have
    // no surfaces to read again.
    settings.resetHardwareScene = [] {
        Ventrix* engine = GetEngine();
        if (engine == nullptr)
            return;
        for (int i = 0; i < engine->m_Scenes.GetCount(); ++i) {
            auto* scene = dynamic_cast<GHardwareScene*>(engine->m_Scenes.GetAt(i));
            if (scene != nullptr && scene->m_Loaded)
                ReloadScene(*engine, engine->m_Scenes.GetHandle(i));
        }
    };
    settings.refreshDisplay = [] {
        if (Ventrix* engine = GetEngine())
            engine->OnRenderStateChanged();
    };

    GResourceKindMakers& makers = ResourceKindMakers();
    makers.hardwareScene = [](const char* name) -> GResource* {
        return new GHardwareScene(name, nullptr);
    };
    // The software renderer installs its own scene; until then scenes answer queries only.
    if (makers.softwareScene == nullptr)
        makers.softwareScene = [](const char* name) -> GResource* {
            return new GScene(name, nullptr);
        };
}

// Picks the hook by the renderer in use; a renderer that has set no trim hook is left alone.
void TrimSceneBuffers() {
    const GSceneRendererHooks& renderer = SceneRendererHooks();
    if (auto trim = RenderHooks().device3D ? renderer.hardwareTrim : renderer.softwareTrim)
        trim();
}

// Every function below that takes a handle tests this result, since null covers a handle that no
// longer names an entry as well as an entry that is not a GScene.
GScene* GetScene(Ventrix& engine, GSceneHandle h) {
    return CachedDynamicCast<GScene>(engine.m_Scenes.Get(h));
}

GSceneHandle LoadScene(Ventrix& engine, const char* name, const char* lightMapSet, bool load) {
    if (name == nullptr || *name == '\0')
        return 0;
    int index = -1;
    if (auto* existing = dynamic_cast<GScene*>(engine.m_Scenes.FindByName(name, &index))) {
        // An existing scene takes the caller's set even when that is null, so asking for a scene
        // again by name can change its lighting.
        existing->SetLightMap(lightMapSet);
        if (load)
            existing->Load();
        return engine.m_Scenes.GetHandle(existing);
    }
    // Must come before the scene is made, so that a new scene splits its sky by the limits of the
    // device present now.
    ReadDeviceLimits();
    GResource* made =
        Ventrix::FindOrMake(engine.m_Scenes, name, [lightMapSet](const char* n) -> GResource* {
            // Three choices in order: the device scene when 3D is on, else the installed software
            // maker, else a plain GScene, which answers queries.
            if (RenderHooks().device3D)
                return new GHardwareScene(n, lightMapSet);
            if (auto maker = ResourceKindMakers().softwareScene) {
                GResource* scene = maker(n);
                // The software maker takes just a name, so the light-map set is given afterwards;
                // the two constructors used here take it directly.
                if (auto* s = dynamic_cast<GScene*>(scene))
                    s->SetLightMap(lightMapSet);
                return scene;
            }
            return new GScene(n, lightMapSet);
        });
    if (made == nullptr)
        return 0;
    if (load)
        made->Load();
    return engine.m_Scenes.GetHandle(made);
}

int LockScene(Ventrix& engine, GSceneHandle h) {
    GScene* s = GetScene(engine, h);
    return s != nullptr ? s->Lock() : 0;
}

int UnlockScene(Ventrix& engine, GSceneHandle h) {
    GScene* s = GetScene(engine, h);
    return s != nullptr ? s->Unlock() : 0;
}

// A count of 0 or below means nobody holds the scene; a locked one is left as it is.
void UnloadSceneIfUnlocked(Ventrix& engine, GSceneHandle h) {
    if (GScene* s = GetScene(engine, h); s != nullptr && s->GetLockCount() <= 0)
        s->Unload();
}

// Works on the table's resources directly, without casting to GScene. The loop removes no entries,
// so the indices stay valid while it runs.
void UnloadUnlockedScenes(Ventrix& engine) {
    for (int i = 0; i < engine.m_Scenes.GetCount(); ++i)
        if (GResource* r = engine.m_Scenes.GetAt(i); r != nullptr && r->GetLockCount() < 1)
            r->Unload();
}

void ReloadScene(Ventrix& engine, GSceneHandle h) {
    GScene* s = GetScene(engine, h);
    if (s == nullptr)
        return;
    // The count is read before any lock is released, since Unlock changes it. With 2 locks the
    // scene is unlocked twice, reloaded, then locked twice, so whatever a lock holds is let go in
    // its old form and taken again from the reloaded data.
    const int locks = s->GetLockCount();
    for (int i = 0; i < locks; ++i)
        s->Unlock();
    s->Reload();
    for (int i = 0; i < locks; ++i)
        s->Lock();
    Changed(engine);
}

bool GetSceneName(Ventrix& engine, GSceneHandle h, char* buffer, int size) {
    // Refused before the cast to size_t below, where a negative size would turn into a huge one.
    if (buffer == nullptr || size <= 0)
        return false;
    GScene* s = GetScene(engine, h);
    CopyTextBounded(buffer, s != nullptr ? s->GetName() : "", static_cast<size_t>(size));
    return s != nullptr;
}

bool HasSceneModel(Ventrix& engine, GSceneHandle h, const char* model) {
    GScene* s = GetScene(engine, h);
    return s != nullptr && s->HasModel(model);
}

bool IsSceneModelVisible(Ventrix& engine, GSceneHandle h, const char* model) {
    GScene* s = GetScene(engine, h);
    return s != nullptr && s->IsModelVisible(model);
}

bool SetSceneModelVisible(Ventrix& engine, GSceneHandle h, const char* model, bool visible) {
    GScene* s = GetScene(engine, h);
    if (s == nullptr)
        return false;
    // No change means no notification, which spares the game a needless redraw.
    if (s->IsModelVisible(model) == visible)
        return visible;
    if (s->SetModelVisible(model, visible) < 0)
        return false;
    Changed(engine);
    // This is the state and not a success flag: hiding a model successfully answers false, the
    // same as a failure does.
    return visible;
}

// Unlike the setter for one model, this notifies the engine even when every model already had that
// state.
void SetAllSceneModelsVisible(Ventrix& engine, GSceneHandle h, bool visible) {
    if (GScene* s = GetScene(engine, h)) {
        s->SetAllModelsVisible(visible);
        Changed(engine);
    }
}

void SetSceneLightMap(Ventrix& engine, GSceneHandle h, const char* lightMapSet) {
    if (GScene* s = GetScene(engine, h)) {
        s->SetLightMap(lightMapSet);
        Changed(engine);
    }
}

void SetSceneModelTexture(Ventrix& engine, GSceneHandle h, const char* model,
                          GTextureHandle texture) {
    if (GScene* s = GetScene(engine, h)) {
        s->SetModelTexture(model, texture, true);
        Changed(engine);
    }
}

void NotifySceneTextureChanged(Ventrix& engine, GSceneHandle h, GTextureHandle texture) {
    if (GScene* s = GetScene(engine, h)) {
        s->OnTextureChanged(texture);
        Changed(engine);
    }
}

void GetSceneModelBounds(Ventrix& engine, GSceneHandle h, const char* model, GVector3& outMin,
                         GVector3& outMax) {
    // An inverted box, with each minimum at +2^31 and each maximum at -2^31. A caller can
    // recognise the empty result by outMin.x being greater than outMax.x.
    outMin = GVector3(2147483648.0f, 2147483648.0f, 2147483648.0f);
    outMax = GVector3(-2147483648.0f, -2147483648.0f, -2147483648.0f);
    if (GScene* s = GetScene(engine, h))
        s->GetModelBounds(model, outMin, outMax);
}

// For no scene the result is false and none of the output arguments is written.
bool RayTestScene(Ventrix& engine, GSceneHandle h, const GVector3& start, const GVector3& end,
                  char* outModel, int bufferSize, GVector3* outHit, const char* filterModel,
                  std::uint32_t* outTexel, std::uint32_t* outLight, char* outTexture) {
    GScene* s = GetScene(engine, h);
    return s != nullptr && s->RayTest(start, end, outModel, bufferSize, outHit, filterModel,
                                      outTexel, outLight, outTexture);
}

bool PickScene(Ventrix& engine, GSceneHandle h, const GCamera& camera, const GRect& viewport,
               GPoint point, char* outModel, char* outTexture, int bufferSize, GVector3* outHit) {
    GScene* s = GetScene(engine, h);
    return s != nullptr &&
           s->Pick(camera, viewport, point, outModel, outTexture, bufferSize, outHit);
}

void RenderScene(Ventrix& engine, GSceneHandle h, int options) {
    GScene* s = GetScene(engine, h);
    if (s == nullptr)
        return;
    // The handle is tested first, so one that names no scene is ignored quietly even outside a
    // render level; a real scene needs StartRender to have been called.
    if (RenderContext().renderLevel <= 0) {
        engine.Error("Attempt to render without calling StartRender");
        return;
    }
    s->Render(options);
}

void PreloadSceneTextures(Ventrix& engine, GSceneHandle h) {
    if (GScene* s = GetScene(engine, h))
        s->PreloadTextures();
}

void PreloadSceneLightMaps(Ventrix& engine, GSceneHandle h) {
    if (GScene* s = GetScene(engine, h))
        s->PreloadLightMaps();
}

} // namespace render
