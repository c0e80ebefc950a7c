#pragma once
// The graphics options bar (display driver, resolution, incremental rendering, gamma, and the
// advanced graphics bar under it).
#include "app/screens/bar_sliders.h"
#include "app/screens/sub_bar.h"

class GraphicsOptionsBar : public SubBar {
public:
    enum : int { kDriver = 0, kResolution = 1, kIncremental = 2, kAdvanced = 3 };
    explicit GraphicsOptionsBar(RCBarDataHolder layout);
    ~GraphicsOptionsBar() override;
    void Notify(int code) override;
};
