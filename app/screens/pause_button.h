#pragma once
// The demo's on-screen pause button: it lies in the global layer above the game view, explains
// itself with a tool tip and, when clicked, does what the pause key does.
#include "app/ui/button.h"

#include <memory>

class Layer;

class PauseButton : public Button {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kClickCode = 2;
    static constexpr int kMargin = 8;

    PauseButton();
    explicit PauseButton(BroadcastTarget::LoadPath path);
    ~PauseButton() override;

    // The button in the layer's top-right corner; null when its pictures are not there.
    static std::unique_ptr<PauseButton> Make(Layer& layer);
    void Notify(int code) override;
    // Only where the pause key acts does the button show and take clicks; a full-screen movie
    // is the whole screen, so not over one.
    void Draw(std::uint32_t target, const GRegion* clip) override;
    Control* FindControlAt(GPoint point) override;
    // A change of the top layer that hides or shows the button redraws its place.
    void OnUpdate(int time) override;
    // The button keeps its corner of the screen when the screen's size changes.
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;

private:
    bool mShows = false;
};
