#pragma once
// The advanced graphics bar under the graphics bar: texture and lighting quality, each chosen
// from a pop-up list, mip-mapping, interpolation and trilinear filtering toggles, and the
// level-of-detail slider.
#include "app/screens/selection_box.h"
#include "app/screens/sub_bar.h"
#include "app/ui/text_control.h"

#include <memory>
#include <vector>

class AdvancedGraphicsOptionsBar : public SliderBar {
public:
    enum : int { kQuality = 0, kLighting = 1, kMipMap = 2, kInterpolation = 3, kFiltering = 4 };
    // Codes of the list rows: quality low, medium, high, then lighting low, medium, high.
    enum : int { kQualityLow = 100, kLightingLow = 103 };
    // The indicators, in order.
    enum : int { kMipMapText = 0, kFilteringText = 1, kInterpolationText = 2, kLODText = 3 };

    explicit AdvancedGraphicsOptionsBar(RCBarDataHolder layout);
    ~AdvancedGraphicsOptionsBar() override;

    // The detail thumb from the renderer's level of detail.
    void SetDetailFromLod();
    // The level of detail a percent of the track stands for (1 to 4, logarithmic), and back.
    static float LodFromPercent(int percent);
    static int PercentFromLod(float lod);
    // The names of the three levels of quality and of lighting.
    static std::string QualityName(int quality);
    static std::string LightingName(int level);
    // The lighting the settings' shade modes stand for: 0 low, 1 medium, 2 high.
    static int LightingLevel(int modelShadeMode, int sceneShadeMode);

    // Hiding closes an open list.
    void Hide() override;
    void Notify(int code) override;
    void CloseSelectionBox();

    std::vector<std::unique_ptr<SpriteControl>> mTextSprites;
    ToggleButton* mpMipMap = nullptr;
    ToggleButton* mpInterpolation = nullptr;
    ToggleButton* mpTriLinear = nullptr;
    TextControl mQualityText;
    TextControl mLightingText;
    std::unique_ptr<SelectionDisplayBox> mpSelectionBox;

protected:
    void OnSliderMoved(int i, int percent) override;

private:
    void AddIndicator(std::uint32_t sprite, GPoint pos);
    void ToggleBox(GPoint pos, GSize size, int firstCode);
    void ChooseQuality(int quality);
    void SetQualityText(int quality);
    void SetLightingText(int level);
    void ChooseLighting(int level);
};
