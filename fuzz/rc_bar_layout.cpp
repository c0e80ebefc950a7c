// A layout file for the right-click bar, then the bar built headless from it, its options and
// every bar under them opened, every slider dragged far past both ends (gamma and detail
// included), the graphics bars' lists opened and chosen from, the status line shown
// with a hostile score form. Bytes up to the first NUL are the layout, the next line the score
// form, the rest the drags. The thumbs stay on their tracks and every percent within 0..100.
#include "app/screens/graphics_bar_game.h"
#include "app/ui/interface_mgr.h"
#include "engine/storage/config_file.h"
#include "fuzz/allocator_options.h"
#include "fuzz/fuzzer_flags.h"
#include "fuzz/rc_bar_stage.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

class FuzzGame : public FuzzBarGame {
public:
    std::string GetString(const std::string& key) override {
        return key == "ScoreText" ? scoreText : key;
    }
    std::string scoreText;
};

// A display that offers gamma, two devices and every size.
class FuzzDisplay : public GraphicsBarGame {
public:
    std::vector<GDisplayDeviceChoice> GetDevices() override {
        return {{GGuid{1, 0, 0, {}}, "one"}, {GGuid{2, 0, 0, {}}, "two"}};
    }
    int GetCurrentDevice() override { return 0; }
    std::vector<std::pair<int, int>> GetScreenSizes() override {
        return {{640, 480}, {800, 600}, {1024, 768}};
    }
    std::pair<int, int> GetScreenSize() override { return {640, 480}; }
    int GetVideoMemoryClass() override { return 16; }
    bool HasGammaControl() override { return true; }
    void RequestRestart() override {}
    float GetGamma() override { return gamma; }
    void ApplyGamma(float value) override { gamma = value; }
    bool CanMipMap() override { return true; }
    bool CanTrilinear() override { return true; }
    float GetLod() override { return lod; }
    void SetLod(float value) override { lod = value; }
    // The engine's switches stay as they are.
    void SetIncremental(bool) override {}
    void SetMipMapping(bool) override {}
    void SetTrilinear(bool) override {}
    void RefreshTextures() override {}
    void SetInterpolation(bool) override {}
    void SetSurfaceQuality(int) override {}
    void SetShadeModes(int, int) override {}
    float gamma = 1.0f;
    float lod = 1.0f;
};

void CheckSliders(BarSliders& sliders) {
    for (int i = 0; i < sliders.GetCount(); ++i) {
        const int x = sliders.GetThumb(i).GetRect().left;
        const int lo = sliders.GetMin(i);
        const int hi = sliders.GetMax(i);
        Check(hi <= lo ? x == lo : x >= lo && x <= hi);
        const int p = sliders.GetPercent(i);
        Check(p >= 0 && p <= 100);
    }
}

} // namespace

// Fresh blocks are not filled with a marker byte, and freed ones wait in an 8 MB quarantine: an
// input frees about a hundred kilobytes, so that still holds what some sixty inputs freed, and a
// use after free is caught as before, while the blocks it hands out again stay in the caches.
extern "C" const char* __asan_default_options() {
    return TQ5_FUZZ_ALLOCATOR_OPTIONS ":max_malloc_fill_size=0:quarantine_size_mb=8";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192)
        return 0;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = all.find('\0');
    const std::string_view layoutText = all.substr(0, split);
    std::string_view rest =
        split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
    const std::size_t line = rest.find('\n');
    FuzzGame game;
    game.scoreText = std::string(rest.substr(0, line));
    rest = line == std::string_view::npos ? std::string_view() : rest.substr(line + 1);
    FuzzDisplay display;
    SetGraphicsBarGame(&display);
    ConfigFile file;
    file.Scan(layoutText);
    // Made empty, as a load makes it, and read from the input alone: the game's own reader
    // would first look for the layout file the fixture lacks and report it missing.
    RCBarDataHolder layout(new RCBarData(RCBarData::LoadPath{}));
    layout->ReadFrom(file);
    const GPoint at(data != nullptr && size > 0 ? data[0] * 3 : 0, 200);
    WithRCBar(game, layout, at, [&](RCBarPopper& popper, RCBar& bar) {
        const GRect bounds = layout->mBounds;
        auto inside = [&] {
            const GRect r = bar.GetRect();
            Check(r.left >= bounds.left && r.top >= bounds.top);
        };
        inside();

        bar.ToggleOptionsBar();
        OptionsBar& options = bar.mOptionsBar;
        options.Notify(OptionsBar::kAdvanced);
        AdvancedOptionsBar& advanced = options.mAdvancedBar;
        GraphicsOptionsBar& graphics = advanced.mGraphicsBar;
        SliderBar* sliderBars[] = {&options, &advanced.mSoundBar, &graphics,
                                   &graphics.mAdvancedBar};
        // A drag of the bar's first thumb by dx, when the bar has one.
        auto drag = [](SliderBar& b, int dx) {
            if (b.GetSliders().GetCount() == 0)
                return;
            const GRect t = b.GetSliders().GetThumb(0).GetRect();
            const GPoint on((t.left + t.right) / 2, (t.top + t.bottom) / 2);
            b.OnDragStart(on, on, 0);
            b.OnDrag(on, GPoint(dx, 0), 0);
            b.OnDragEnd(on, 0);
        };
        for (std::size_t i = 0; i < rest.size() && i < 512; ++i) {
            const int step = static_cast<unsigned char>(rest[i]);
            switch (step % 8) {
            case 0:
                options.DragSlider(step % 2 ? 1000 : -1000);
                break;
            case 1:
                advanced.Notify(step / 6 % 3);
                break;
            case 2: {
                BarSliders& sliders = advanced.mSoundBar.GetSliders();
                const int s = step / 6 % sliders.GetCount();
                advanced.mSoundBar.ApplySlider(
                    s, sliders.MoveSlider(s, sliders.GetMin(s) + (step % 2 ? 1000 : -1000)));
                break;
            }
            case 3:
                bar.ToggleCameraBar();
                break;
            case 4:
                bar.ToggleOptionsBar();
                break;
            case 6:
                // Gamma and detail dragged far past both ends.
                drag(step & 8 ? static_cast<SliderBar&>(graphics) : graphics.mAdvancedBar,
                     step & 16 ? 1000 : -1000);
                Check(display.gamma >= 0.5f && display.gamma <= 2.6f);
                Check(display.lod >= 1.0f && display.lod <= 4.0001f);
                break;
            case 7: {
                // The graphics bars' buttons, lists and choices.
                static constexpr int kCodes[] = {0, 1, 2, 3, 106, 256, 257, 512, 514, 600};
                static constexpr int kAdvancedCodes[] = {0, 1, 2, 3, 4, 100, 102, 103, 105, 106};
                if (step & 8)
                    graphics.Notify(kCodes[step / 16 % 10]);
                else
                    graphics.mAdvancedBar.Notify(kAdvancedCodes[step / 16 % 10]);
                break;
            }
            default:
                bar.OnStateMessage(step / 8 % 14);
                break;
            }
            for (SliderBar* b : sliderBars)
                CheckSliders(b->GetSliders());
            if (popper.GetRCBar() == nullptr)
                break;
        }
        // The status line takes the score form as it is, or the plain one.
        const std::string status = RCBarPopper::StatusText();
        Check(status.size() < game.scoreText.size() + 256);
    });
    SetGraphicsBarGame(nullptr);
    return 0;
}
