// A right click to the right-click bar on screen, warm: the bar made with its sub-bars (the
// layout read once, its pictures loaded) and drawn through the interface. No packaged library
// makes such a bar, so the figure stands alone; beside it, for scale and not as a peer, pixman
// composites the same background and buttons at the same places.
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "bench/bench_display.h"
#include "bench/bench_font.h"
#include "bench/bench_pixman.h"
#include "bench/ratio_reporter.h"
#include "engine/core/region.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

#include <pixman.h>

#include <string>
#include <vector>

namespace {

// The untimed first click and the timed ones share this point, so each opens the bar at the same
// place.
constexpr GPoint kClick(320, 240);

// A game at rest in the scene view: every button is made and enabled.
class BenchGame : public RCBarGame {
public:
    int GetCurrentLayerType() override { return 11; }
    int GetLocation() override { return 12; }
    bool HasStage() override { return false; }
    int GetEgoActiveItem() override { return 0; }
    std::string GetString(const std::string& key) override { return key; }
    bool IsCinematicsOn() override { return false; }
    bool IsForcingCuts() override { return false; }
    bool IsGlideOn() override { return true; }
    bool IsCaptionsOn() override { return true; }
    int GetScore() override { return 7; }
    int GetMaxScore() override { return 250; }
    Registry* GetSettings() override { return nullptr; }
    int GetCategoryVolume(int) override { return 100; }
};

// Writes the bar's layout as "key = value" lines. The three status boxes share the row at y = 4,
// and the buttons follow at y = 32, 20 pixels apart: the third is at 48,32. As the button pictures
// are 18 wide, 2 pixels stay free between neighbours.
std::string Layout() {
    std::string text = "backSprite = b_back\nstatusFont = f_bench\nscorePos = 8,4\n"
                       "scoreSize = 70x14\ndayPos = 84,4\ndaySize = 70x14\ntimePos = 160,4\n"
                       "timeSize = 72x14\n";
    int x = 8;
    for (const char* name : RCBarData::kRCButtonNames) {
        const std::string n = name;
        text += n + "SpriteUp = b_btn\n" + n + "SpriteDown = b_btn_d\n" + n +
                "Pos = " + std::to_string(x) + ",32\n";
        x += 20;
    }
    return text;
}

// Everything a click needs, set up outside the timed loops. Members are built in the order they
// are declared, so the display exists before app and before layer asks for the screen's rectangle;
// moving display down would break that.
struct Scene {
    Scene() : app(nullptr, nullptr), layer(GetScreenRect()) {
        app.BuildInterface();
        layer.Show(true);
        app.mInterfaceMgr->Push(&layer, 2);
        // The registered pointer is to a member of this Scene, so the destructor must clear it
        // before game goes away.
        SetRCBarGame(&game);
        WriteBenchFont(display, "f_bench");
        WriteBenchFont(display, "f_arial_t8");
        WriteBenchFont(display, "f_status_fade");
        Ventrix& engine = *display.engine;
        const struct {
            const char* name;
            int w, h;
            std::uint32_t color;
        } sprites[] = {{"b_back", 240, 64, 0x404858},
                       {"b_btn", 18, 18, 0x3C6E9E},
                       {"b_btn_d", 18, 18, 0x2A4A6A},
                       {"", 4, 4, 0x808080}};
        // Makes the pictures in memory under the names the layout refers to, so this must come
        // before the first click.
        for (const auto& s : sprites) {
            const std::uint32_t sprite = engine.CreateSprite(s.name, s.w, s.h, kKind565);
            engine.FillSprite(sprite, s.color, nullptr, 1.0f);
            engine.LockSprite(sprite);
        }
        display.dir.Write("rc_layout.txt", Layout());
        popper = std::make_unique<RCBarPopper>();
        // This first click pays for the one-time loading, which makes the timed clicks warm. It
        // also leaves a bar open, which BM_PixmanBarSprites relies on when it calls GetRCBar
        // straight away.
        popper->OnRightClick(kClick, 0);
    }
    // The popper closes its bar and goes first, while the interface and the game are still in
    // place. Pop then takes off the layer pushed in the constructor.
    ~Scene() {
        popper->CloseBar();
        popper->HideStatus();
        popper.reset();
        app.mInterfaceMgr->Pop(false);
        SetRCBarGame(nullptr);
    }
    BenchDisplay display;
    App app;
    Layer layer;
    BenchGame game;
    std::unique_ptr<RCBarPopper> popper;
};

void BM_RightClickToBar(benchmark::State& state) {
    Scene scene;
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    for (auto _ : state) {
        // The bar is not closed between iterations, so each click arrives with the one before
        // still open.
        scene.popper->OnRightClick(kClick, 0);
        GRegion clip;
        // The bar is fetched anew after each click, so the clip follows whichever bar that click
        // left, and drawing is limited to its rectangle.
        clip.AddRect(scene.popper->GetRCBar()->GetRect());
        scene.app.mInterfaceMgr->Draw(screen, &clip);
    }
}

void BM_PixmanBarSprites(benchmark::State& state) {
    Scene scene;
    Ventrix& engine = *scene.display.engine;
    RCBar& bar = *scene.popper->GetRCBar();
    GRegion clip;
    clip.AddRect(bar.GetRect());
    pixman_image_t* target = ImageOf(*GetDisplayState().mScreen);
    pixman_region32_t region;
    // Fills region and limits target to the bar's rectangle; region has to be released with its
    // own fini after the loop.
    ClipTo(target, clip, region);
    struct Source {
        pixman_image_t* image;
        GRect at;
    };
    std::vector<Source> sources;
    // Each image gained here is held in sources until the loop is over, then given up by one unref
    // per entry. Wrapping the surfaces is therefore not timed.
    auto add = [&](std::uint32_t sprite, const GRect& at) {
        sources.push_back(
            {ImageOf(*engine.GetSprite(sprite)->GetSurface()->GetPlatformSurface()), at});
    };
    // The background must be first: PIXMAN_OP_SRC replaces pixels without blending, so added later
    // it would cover the buttons.
    add(bar.GetSprite(), bar.GetRect());
    for (const auto& button : bar.mButtons)
        add(button->GetSprite(), button->GetRect());
    for (auto _ : state)
        for (const Source& s : sources)
            pixman_image_composite32(PIXMAN_OP_SRC, s.image, nullptr, target, 0, 0, 0, 0, s.at.left,
                                     s.at.top, s.at.right - s.at.left, s.at.bottom - s.at.top);
    for (const Source& s : sources)
        pixman_image_unref(s.image);
    pixman_region32_fini(&region);
    pixman_image_unref(target);
}

BENCHMARK(BM_RightClickToBar);
BENCHMARK(BM_PixmanBarSprites);

} // namespace

int main(int argc, char** argv) {
    // pixman only composites the bar's pictures: the bar's making, most of a click, has no
    // library beside it.
    return RunWithRatios(
        argc, argv, {},
        {{"BM_RightClickToBar", "no packaged library builds such a bar (BM_PixmanBarSprites only "
                                "composites its pictures at the same places, for scale)"}});
}
