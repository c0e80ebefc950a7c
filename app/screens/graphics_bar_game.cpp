// The display and renderer behind the graphics bars.
#include "app/screens/graphics_bar_game.h"

#include "app/ui/layer.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/script/generics.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/render_device.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture_ops.h"

#include <cstring>

namespace {
// Holds no state of its own: each query reads the display state, the render settings, the device
// or the engine at the time of the call, so an answer can change between two calls.
GraphicsBarGame gGame;
// Borrowed, not owned: only the pointer is kept, so whoever sets it must keep the object alive
// until null or another object takes its place.
GraphicsBarGame* gOverride = nullptr;

GGuid ToGuid(const plat::DisplayGuid& guid) {
    // Guards the memcpy below, which copies as many bytes as the target's data4 holds, against the
    // two structures differing in size.
    static_assert(sizeof(GGuid) == sizeof(plat::DisplayGuid));
    GGuid out;
    out.data1 = guid.data1;
    out.data2 = guid.data2;
    out.data3 = guid.data3;
    std::memcpy(out.data4, guid.data4, sizeof out.data4);
    return out;
}

// Null both without an application and while the application has no Generics, so callers need a
// single test.
Generics* GetGenerics() {
    App* app = GetApp();
    return app != nullptr ? app->mGenerics : nullptr;
}
} // namespace

GraphicsBarGame& GetGraphicsBarGame() {
    return gOverride != nullptr ? *gOverride : gGame;
}

void SetGraphicsBarGame(GraphicsBarGame* game) {
    gOverride = game;
}

// Keeps the order of the driver list, so the index from GetCurrentDevice addresses the same entry
// here. The names and ids are copies, which stay valid if the list changes.
std::vector<GDisplayDeviceChoice> GraphicsBarGame::GetDevices() {
    std::vector<GDisplayDeviceChoice> devices;
    for (const GDriverListEntry& entry : GetDisplayState().mDriverList)
        devices.push_back({ToGuid(entry.guid), entry.name});
    return devices;
}

// Turns an index outside the list into -1: with three drivers 0 to 2 pass through, while 3 gives
// -1. A caller that has tested for zero or more can then index the result of GetDevices.
int GraphicsBarGame::GetCurrentDevice() {
    const GDisplayState& state = GetDisplayState();
    return state.mDriverIndex >= 0 &&
                   state.mDriverIndex < static_cast<int>(state.mDriverList.size())
               ? state.mDriverIndex
               : -1;
}

std::vector<std::pair<int, int>> GraphicsBarGame::GetScreenSizes() {
    return GetDisplayState().mModes;
}

std::pair<int, int> GraphicsBarGame::GetScreenSize() {
    const GRect screen = GetScreenRect();
    return {screen.right - screen.left, screen.bottom - screen.top};
}

int GraphicsBarGame::GetVideoMemoryClass() {
    return GetDisplayState().mVideoMemoryClass;
}

bool GraphicsBarGame::IsHardware3D() {
    return GetDisplayState().mHardware3D;
}

bool GraphicsBarGame::HasGammaControl() {
    return GetDisplayState().mGammaControl != nullptr;
}

void GraphicsBarGame::RequestRestart() {
    if (GameEngine* game = GetGameEngine())
        game->RequestRestart();
}

// The flag is a single bit among the engine's display flags, hence the mask; without an engine the
// answer is no.
bool GraphicsBarGame::OffersIncremental() {
    const Ventrix* engine = GetEngine();
    return engine != nullptr && (engine->m_DisplayFlags & kDisplayZSaveRestore) != 0;
}

bool GraphicsBarGame::IsIncremental() {
    const GameEngine* game = GetGameEngine();
    return game != nullptr && game->IsIncrementalRendering();
}

// Does nothing without a game engine, and IsIncremental then keeps answering false.
void GraphicsBarGame::SetIncremental(bool on) {
    if (GameEngine* game = GetGameEngine())
        game->SetIncrementalRendering(on, true);
}

float GraphicsBarGame::GetGamma() {
    return render::GetRenderSettings().m_Gamma;
}

void GraphicsBarGame::ApplyGamma(float gamma) {
    render::GetRenderSettings().SetGamma(gamma, false);
}

bool GraphicsBarGame::CanMipMap() {
    const GRenderDevice* device = GetRenderDevice();
    return device != nullptr && device->mCanMipmap;
}

bool GraphicsBarGame::CanTrilinear() {
    const GRenderDevice* device = GetRenderDevice();
    return device != nullptr && device->mTrilinearFilter;
}

// Changes the filtering switch only; textures that already exist are made again by a separate call
// to RefreshTextures, so several switches can share one reload.
void GraphicsBarGame::SetMipMapping(bool on) {
    ApplyMipMapping(on);
}

void GraphicsBarGame::SetTrilinear(bool on) {
    ApplyTrilinearFiltering(on);
}

void GraphicsBarGame::RefreshTextures() {
    if (Ventrix* engine = GetEngine())
        render::ReloadTextures(*engine);
}

void GraphicsBarGame::SetInterpolation(bool on) {
    if (Generics* generics = GetGenerics())
        generics->SetInterpolation(on);
}

// Out-of-range values fall to the nearest end instead of being refused: -1 gives low and 7 gives
// high.
void GraphicsBarGame::SetSurfaceQuality(int quality) {
    Generics* generics = GetGenerics();
    if (generics == nullptr)
        return;
    if (quality <= 0)
        generics->SetSurfaceLow();
    else if (quality == 1)
        generics->SetSurfaceNormal();
    else
        generics->SetSurfaceHigh();
}

float GraphicsBarGame::GetLod() {
    return render::GetRenderSettings().m_LodFactor;
}

// Writes the factor as given, without a range check, so the caller must keep it within sensible
// bounds.
void GraphicsBarGame::SetLod(float lod) {
    render::GetRenderSettings().m_LodFactor = lod;
}

void GraphicsBarGame::SetShadeModes(int model, int scene) {
    render::GRenderSettings& settings = render::GetRenderSettings();
    settings.SetModelShadeMode(model);
    settings.SetSceneShadeMode(scene);
}
