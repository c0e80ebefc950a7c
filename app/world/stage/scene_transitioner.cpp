#include "app/world/stage/scene_transitioner.h"

#include "app/world/base/game_host.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/hide_cursor.h"

namespace {

// A dark violet laid over the frame at this opacity reads as "the place is changing" without
// hiding it.
constexpr std::uint32_t kShadeColor = 0x1E000A;
constexpr float kShadeOpacity = 0.3f;

} // namespace

void SceneTransitioner::Show() {
    GameHost& game = GetGameHost();
    Ventrix* engine = GetEngine();
    if (!game.HasGame() || engine == nullptr)
        return;
    HideCursor hidden;
    game.UpdateDisplay(engine->GetGameTime(), false, false);
    // The screen sprite is the back buffer here: darkening it in place and presenting it is
    // what a copy darkened and put back onto both would show, and a sprite made for the copy
    // would take a serial from the resources' one counter, moving every later handle.
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    if (screen == 0)
        return;
    engine->FillSprite(screen, kShadeColor, nullptr, kShadeOpacity);
    engine->Present();
}
