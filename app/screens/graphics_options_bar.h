#pragma once
// The graphics options bar: the display driver and the screen resolution (each chosen from a
// pop-up list; a change restarts the engine), incremental rendering, gamma, and the advanced
// graphics bar under it.
#include "app/screens/adv_graphics_bar.h"
#include "app/screens/graphics_bar_parts.h"
#include "app/screens/sub_bar.h"

class GraphicsOptionsBar : public SliderBar {
public:
    enum : int { kDriver = 0, kResolution = 1, kIncremental = 2, kAdvanced = 3 };
    // Codes of the list rows: a driver, a size (plus its index).
    enum : int { kDriverChosen = 256, kSizeChosen = 512 };
    // Broadcast when the gamma was changed elsewhere (the gamma keys).
    static constexpr int kMsgGammaChanged = 1130;

    explicit GraphicsOptionsBar(RCBarDataHolder layout);
    ~GraphicsOptionsBar() override;

    // Whether the size may be chosen with that much video memory (megabytes).
    static bool IsResolutionAllowed(int width, int height, int videoMemory, bool hardware3D);
    // Gamma along the track: 0.5 at its left end to about 2.58 at its right.
    static float GammaFromFraction(double t);
    static double FractionFromGamma(float gamma);
    // The gamma thumb from the current gamma.
    void SetGammaFromCurrent();
    // The sizes offered, as the display lists them, with their indexes there.
    std::vector<std::pair<int, std::pair<int, int>>> GetAllowedSizes() const;

    // Hiding closes an open list and the advanced graphics bar.
    void Hide() override;
    void MoveWithChildren(GPoint point) override;
    void OnMessage(int id) override;
    void Notify(int code) override;
    void CloseSelectionBox();

    AdvancedGraphicsOptionsBar mAdvancedBar;
    ToggleButton* mpIncremental = nullptr;
    SpriteControl mIncrementalText;
    std::unique_ptr<SpriteControl> mpGammaText;
    SpriteControl* mpSlider = nullptr;
    TextControl mDriverText;
    TextControl mResolutionText;
    std::unique_ptr<SelectionDisplayBox> mpSelectionBox;

protected:
    void OnSliderMoved(int i, int percent) override;
    void OnSliderReleased(int i) override;

private:
    void ToggleBox(GPoint pos, GPoint size, const std::vector<SelectionRow>& rows);
    void ChooseDriver(int index);
    void ChooseSize(int index);
    void SetResolutionText(int width, int height);
};
