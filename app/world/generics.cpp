/*
 * Reads and sets the display gamma and writes numbered screen shots for the script commands. No
 * state is kept here: the gamma lives in the render settings and the picture comes from the
 * display state. The commands that can fail return 0 for success and 1 for failure.
 */
#include "app/world/generics.h"

#include "app/ui/game_ui_hooks.h"
#include "app/ui/layer.h"
#include "app/world/game_engine.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/auto_sprite.h"
#include "engine/display/display_state.h"
#include "engine/display/surface.h"
#include "engine/render/render_settings.h"
#include "engine/storage/registry.h"
#include "platform/os/process_paths.h"
#include <filesystem>

#include <cmath>
#include <cstdio>

namespace {
constexpr int kMsgGammaChanged = 1130;
}

float Generics::GetGamma() const {
    return render::GetRenderSettings().m_Gamma;
}

int Generics::SetGamma(float gamma, int, bool save) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(gamma >= 0.5f && gamma <= 4.0f))
        return 1;
    render::GetRenderSettings().SetGamma(gamma, false);
    // Without a game engine or settings store the gamma still applies for this run, and the result
    // is still 0.
    if (save)
        if (GameEngine* game = GetGameEngine(); game != nullptr && game->GetRegistry() != nullptr)
            game->GetRegistry()->SetGamma(gamma);
    SendUIMessage(RefHolder<UIMessage>(new UIMessage(kMsgGammaChanged)));
    return 0;
}

int Generics::ScreenShot(bool front) {
    Ventrix* engine = GetEngine();
    const std::uint32_t screen = engine != nullptr ? GetDisplayState().mScreenSprite : 0;
    if (screen == 0)
        return 1;
    std::string directory = plat::FindWritableDirectory();
    if (directory.empty())
        directory = plat::TempDirectory();
    GameEngine* game = GetGameEngine();
    std::string base = game != nullptr ? game->GetText("ScreenShotBase") : std::string();
    if (base.empty())
        base = "tq5";
    // Takes the first unused number: with tq5_000.png and tq5_001.png present it writes
    // tq5_002.png. A failed copy or save ends the search instead of trying the next number, and
    // with all 1000 names taken the result is 1.
    for (int number = 0; number < 1000; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "_%03d.png", number);
        const std::string path = directory + "/" + base + name;
        if (std::filesystem::exists(path))
            continue;
        // The buffer goes through a sprite of the screen's size, which can be written.
        const GSize size = GetScreenRect().GetSize();
        GAutoSprite shot;
        shot.SetSize("ScreenShotX", size.cx, size.cy, kKindScreen);
        if (!BlitOnto(shot.GetHandle(), front ? GetDisplayState().mPrimarySprite : screen, GPoint(),
                      nullptr, nullptr))
            return 1;
        return engine->SaveSpriteImage(shot.GetHandle(), path.c_str()) ? 0 : 1;
    }
    return 1;
}
