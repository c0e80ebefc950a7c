// A layout file for the right-click bar, then the bar built headless from it, its options and
// every bar under them opened, every slider dragged far past both ends, the status line shown
// with a hostile score form. Bytes up to the first NUL are the layout, the next line the score
// form, the rest the drags. The thumbs stay on their tracks and every percent within 0..100.
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/app.h"
#include "engine/storage/config_file.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

class FuzzGame : public RCBarGame {
public:
    int GetCurrentLayerType() override { return 11; }
    std::string GetString(const std::string& key) override {
        return key == "ScoreText" ? scoreText : key;
    }
    Registry* GetSettings() override { return nullptr; }
    void OpenLayer(int, int) override {}
    void CloseLayer(int) override {}
    void Quit() override {}
    std::string scoreText;
};

void Check(bool ok) {
    if (!ok)
        std::abort();
}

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
    SetRCBarGame(&game);

    {
        App app(nullptr, nullptr);
        app.BuildInterface();
        Layer layer(GRect(0, 0, 640, 480));
        layer.Show(true);
        layer.Push(2);

        ConfigFile file;
        file.Scan(layoutText);
        auto layout = std::make_shared<RCBarData>();
        layout->ReadFrom(file);
        RCBarPopper popper;
        popper.mLayout = layout;
        popper.OnRightClick(GPoint(data != nullptr && size > 0 ? data[0] * 3 : 0, 200), 0);
        RCBar& bar = *popper.GetRCBar();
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
        SliderBar* sliderBars[] = {&options, &advanced.mSoundBar};
        for (std::size_t i = 0; i < rest.size() && i < 512; ++i) {
            const int step = static_cast<unsigned char>(rest[i]);
            switch (step % 6) {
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
            default:
                bar.OnStateMessage(step / 6 % 14);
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
        popper.CloseBar();
        layer.Pop();
    }
    SetRCBarGame(nullptr);
    return 0;
}
