#pragma once
// What the bars under the right-click bar share: the layout record, a background at the
// bar's origin (which starts below the screen), the owned buttons of a layout group with
// their tool tips and codes, and opening and hiding, which grow and shrink the right-click
// bar so that it covers every open bar.
#include "app/screens/bar_sliders.h"
#include "app/screens/rc_bar_layout.h"
#include "app/ui/toggle_button.h"
#include "engine/core/notify.h"
#include "engine/core/parent_control.h"

#include <memory>
#include <vector>

class SubBar : public ParentControl, public GNotifyTarget {
public:
    SubBar(RCBarDataHolder layout, std::uint32_t background);
    ~SubBar() override;

    // Shows the bar; the right-click bar grows by this bar's height.
    void Open();
    // Hides the bar; the right-click bar shrinks by its height.
    void Hide() override;
    int GetHeight() const;
    // The top-left corner of what hangs under this bar.
    GPoint GetBottomLeft() const;
    Button* GetButton(int index) const;
    const std::vector<std::unique_ptr<Button>>& GetButtons() const { return mButtons; }

    RCBarDataHolder mLayout;

protected:
    // Makes the group's buttons at their layout origins moved by the bar's top-left corner;
    // the indexes in `toggles` are toggle buttons.
    template <std::size_t N>
    void MakeButtons(const RCButtonGroup<N>& group, const char* const (&names)[N],
                     std::initializer_list<int> toggles = {});

    std::vector<std::unique_ptr<Button>> mButtons;

private:
    void AddButton(std::unique_ptr<Button> button, const ButtonResSpec& look, const char* name);
};

template <std::size_t N>
void SubBar::MakeButtons(const RCButtonGroup<N>& group, const char* const (&names)[N],
                         std::initializer_list<int> toggles) {
    for (std::size_t i = 0; i < N; ++i) {
        bool toggle = false;
        for (int t : toggles)
            toggle = toggle || t == static_cast<int>(i);
        AddButton(toggle ? std::unique_ptr<Button>(new ToggleButton()) : std::make_unique<Button>(),
                  group[i], names[i]);
    }
}

// A bar with sliders: a drag that starts on a thumb moves it with the mouse held in place, and
// the bar hears each new percent.
class SliderBar : public SubBar {
public:
    using SubBar::SubBar;
    BarSliders& GetSliders() { return mSliders; }

    void OnMessage(int id) override;
    void OnDeactivate(int time) override;
    void OnUpdate(int time) override;
    // A click on a thumb is taken and does nothing more.
    bool OnClick(GPoint point, int flags) override;
    bool OnDragStart(GPoint point, GPoint pressPoint, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;

protected:
    // Slider i was dragged to the percent.
    virtual void OnSliderMoved(int i, int percent) = 0;
    // The drag has ended.
    virtual void OnSliderReleased(int) {}

    BarSliders mSliders{*this};
};
