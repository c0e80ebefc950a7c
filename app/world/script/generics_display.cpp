// Script commands on the display: gamma and screen shots.
#include "app/ui/layer.h"
#include "app/world/base/game_host.h"
#include "app/world/script/generics.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/image_reader.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/render/render_settings.h"
#include "engine/storage/file_system.h"
#include "engine/storage/registry.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
// Broadcast when the gamma was changed elsewhere than on the options screen.
constexpr int kMsgGammaChanged = 1130;
// The base name when the game's texts have none.
constexpr char kScreenShotBase[] = "ScreenShot";

// What the player sees: the part of the front buffer under the game's window.
bool SaveFront(Ventrix& engine, const std::string& name) {
    GSprite* primary = engine.GetSprite(GetDisplayState().mPrimarySprite);
    GSurface* front = primary != nullptr ? primary->GetSurface() : nullptr;
    if (front == nullptr)
        return false;
    GRect rect = GetScreenRect();
    // A front buffer larger than the game's screen is the desktop's: the window sits in it.
    if (front->GetWidth() > rect.right || front->GetSize().cy > rect.bottom) {
        plat::Point origin;
        if (plat::ClientToScreen(engine.m_Window, &origin))
            rect = GRect(rect.left + origin.x, rect.top + origin.y, rect.right + origin.x,
                         rect.bottom + origin.y);
    }
    GSurface shot;
    return shot.Create(rect.right - rect.left, rect.bottom - rect.top, kKind565, 0, 2) &&
           shot.Blit(*front, 0, 0, &rect, nullptr) && shot.SaveImage(name.c_str(), kImagePng, 1);
}
} // namespace

int Generics::GetGamma(float* result) {
    *result = render::GetRenderSettings().m_Gamma;
    return 0;
}

int Generics::SetGamma(float gamma) {
    if (!(gamma >= 0.5f && gamma <= 4.0f))
        return 1;
    render::GRenderSettings& settings = render::GetRenderSettings();
    if (!settings.IsGammaAdjustable())
        return 0;
    settings.SetGamma(gamma, false);
    if (Registry* settings = GetGameHost().GetRegistry())
        settings->SetGamma(gamma);
    SendUIMessage(RefHolder<UIMessage>(new UIMessage(kMsgGammaChanged)));
    return 0;
}

std::string Generics::NextScreenShotName(const std::string& directory, const std::string& base) {
    for (int i = 0; i < 1000; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", i);
        std::string name = directory + base + number + ".png";
        if (!FileExists(name.c_str()))
            return name;
    }
    return {};
}

int Generics::SaveScreenShot(bool front) {
    Ventrix* engine = GetEngine();
    const std::uint32_t screen = engine != nullptr ? GetDisplayState().mScreenSprite : 0;
    if (!screen)
        return 1;
    GameHost& game = GetGameHost();
    // Without the game's settings the shots go where the program may write.
    const Registry* settings = game.GetRegistry();
    std::string directory = settings != nullptr ? settings->GetScreenShotDirectory()
                                                : plat::FindWritableDirectory() + "/";
    // The shots are named in the player's language.
    std::string base = game.GetString("", "ScreenShotBase");
    if (base.empty())
        base = kScreenShotBase;
    const std::string name = NextScreenShotName(directory, base + "_");
    if (name.empty())
        return 1;
    if (front)
        return SaveFront(*engine, name) ? 0 : 1;
    // The screen sprite is the back buffer: the frame last drawn. The name says PNG, so the
    // picture is one.
    GSprite* sprite = engine->GetSprite(screen);
    GSurface* surface = sprite != nullptr ? sprite->GetSurface() : nullptr;
    return surface != nullptr && surface->SaveImage(name.c_str(), kImagePng, 1) ? 0 : 1;
}

int Generics::ScreenShot() {
    return SaveScreenShot(false);
}

int Generics::ScreenShotFront() {
    return SaveScreenShot(true);
}
