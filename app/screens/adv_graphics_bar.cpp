// Texture and lighting quality, filtering and the level of detail, written to the settings as
// they change.
#include "app/screens/adv_graphics_bar.h"

#include "app/screens/graphics_bar_game.h"
#include "app/screens/graphics_bar_parts.h"
#include "app/screens/rc_bar_game.h"
#include "app/world/game/game_engine.h"
#include "engine/render/render_settings.h"
#include "engine/storage/registry.h"

namespace {
// The first string of the quality names and of the lighting names.
constexpr int kQualityStrings = 23102;
// Three past the quality names: 23102 to 23104 name quality low to high, 23105 to 23107 the
// lighting levels.
constexpr int kLightingStrings = 23105;
// Index it through Level, which keeps a number outside 0 to 2 from reading past the array.
const char* const kLevelNames[3] = {"Low", "Medium", "High"};

// Clamps to the three levels: -1 gives 0 and 7 gives 2, so an odd number from the settings still
// gets a name.
int Level(int level) {
    return level < 0 ? 0 : level > 2 ? 2 : level;
}
} // namespace

// The buttons must be made before the texts are set, because SetQualityText and SetLightingText
// dereference the button their box belongs to.
AdvancedGraphicsOptionsBar::AdvancedGraphicsOptionsBar(RCBarDataHolder layout)
    : SliderBar(layout, layout->mAdvGraphOptBackSprite) {
    mSliders.Add(mLayout->mOptSliderSprite, mLayout->mDetailSliderMin, mLayout->mDetailSliderMax);
    MakeButtons(mLayout->mAdvGraphButtons, RCBarData::kAdvGraphButtonNames,
                {kMipMap, kInterpolation, kFiltering});
    // The casts are unchecked. They rely on MakeButtons having made ToggleButtons for the three
    // codes in the list above.
    mpMipMap = static_cast<ToggleButton*>(GetButton(kMipMap));
    mpInterpolation = static_cast<ToggleButton*>(GetButton(kInterpolation));
    mpTriLinear = static_cast<ToggleButton*>(GetButton(kFiltering));

    GraphicsBarGame& display = GetGraphicsBarGame();
    Registry* settings = GetRCBarGame().GetSettings();
    // A toggle moved from its first look means "on".
    const bool canMipMap = display.CanMipMap();
    // The order of the AddIndicator calls fixes the indexes in mTextSprites and must follow the
    // header's enum: mip-mapping 0, filtering 1, interpolation 2, level of detail 3.
    AddIndicator(canMipMap ? mLayout->mMipMapEnabled : mLayout->mMipMapDisabled,
                 mLayout->mMipMapTextPos);
    // When the display cannot do it, the button is disabled and keeps its first look, even if the
    // settings say on.
    if (!canMipMap)
        mpMipMap->SetEnabled(false);
    else if (settings != nullptr && settings->GetMipMapping())
        mpMipMap->Toggle();
    const bool canFilter = display.CanTrilinear();
    AddIndicator(canFilter ? mLayout->mFilteringEnabled : mLayout->mFilteringDisabled,
                 mLayout->mFilteringTextPos);
    if (!canFilter)
        mpTriLinear->SetEnabled(false);
    else if (settings != nullptr && settings->GetTrilinearFiltering(false))
        mpTriLinear->Toggle();
    AddIndicator(mLayout->mInterpolationEnabled, mLayout->mInterpolationTextPos);
    AddIndicator(mLayout->mLODEnabled, mLayout->mLODTextPos);

    // Without settings the bar shows medium quality and high lighting, with interpolation on and
    // the other two toggles off.
    SetQualityText(settings != nullptr ? settings->GetSurfaceQuality() : 1);
    if (settings == nullptr || settings->GetInterpolation())
        mpInterpolation->Toggle();
    SetLightingText(settings != nullptr ? LightingLevel(settings->GetModelShadeMode(),
                                                        settings->GetSceneShadeMode())
                                        : 2);
    // The texts are members of the bar and the child list gets only their addresses, so the
    // destructor has to take them out again.
    for (TextControl* text : {&mQualityText, &mLightingText}) {
        text->Show(true);
        AddChildBack(text);
    }
    SetDetailFromLod();
}

// Members are destroyed before the base class part runs its destructor, so the texts and
// indicators leave the child list here; otherwise the list would still point at dead controls.
AdvancedGraphicsOptionsBar::~AdvancedGraphicsOptionsBar() {
    CloseSelectionBox();
    RemoveChild(&mQualityText);
    RemoveChild(&mLightingText);
    for (const auto& sprite : mTextSprites)
        RemoveChild(sprite.get());
}

// The position counts from the bar's top-left corner. The child list gets a plain pointer and
// mTextSprites keeps ownership; each control has its own allocation, so its address holds when the
// vector grows.
void AdvancedGraphicsOptionsBar::AddIndicator(std::uint32_t sprite, GPoint pos) {
    auto indicator = std::make_unique<SpriteControl>();
    indicator->SetSprite(GPoint(mRect.left + pos.x, mRect.top + pos.y), sprite);
    indicator->Show(true);
    AddChildBack(indicator.get());
    mTextSprites.push_back(std::move(indicator));
}

float AdvancedGraphicsOptionsBar::LodFromPercent(int percent) {
    // The leading :: picks the free function. Without it the name would find this member again and
    // the call would never end.
    return ::LodFromPercent(percent);
}

int AdvancedGraphicsOptionsBar::PercentFromLod(float lod) {
    return ::PercentFromLod(lod);
}

std::string AdvancedGraphicsOptionsBar::QualityName(int quality) {
    return GetStringResource(kQualityStrings + Level(quality), kLevelNames[Level(quality)]);
}

std::string AdvancedGraphicsOptionsBar::LightingName(int level) {
    return GetStringResource(kLightingStrings + Level(level), kLevelNames[Level(level)]);
}

// Diffuse models mean high whatever the scene mode is. Otherwise the scene decides: light maps
// give 1, anything else 0.
int AdvancedGraphicsOptionsBar::LightingLevel(int modelShadeMode, int sceneShadeMode) {
    if (modelShadeMode == render::kModelDiffuse)
        return 2;
    return sceneShadeMode == render::kSceneLMaps ? 1 : 0;
}

void AdvancedGraphicsOptionsBar::SetQualityText(int quality) {
    SetBoxText(mQualityText, QualityName(quality), mRect, mLayout->mQualBoxPos,
               *GetButton(kQuality), mLayout->mBoxSideWidth);
}

void AdvancedGraphicsOptionsBar::SetLightingText(int level) {
    SetBoxText(mLightingText, LightingName(level), mRect, mLayout->mLightingBoxPos,
               *GetButton(kLighting), mLayout->mBoxSideWidth);
}

// Reads the renderer and not the settings, so the thumb shows the level of detail in force.
void AdvancedGraphicsOptionsBar::SetDetailFromLod() {
    mSliders.SetPercent(0, PercentFromLod(GetGraphicsBarGame().GetLod()));
}

// The index is ignored because the constructor adds a single slider. The renderer gets the
// converted level of detail, but the settings store the raw percent.
void AdvancedGraphicsOptionsBar::OnSliderMoved(int, int percent) {
    GetGraphicsBarGame().SetLod(LodFromPercent(percent));
    if (Registry* settings = GetRCBarGame().GetSettings())
        settings->SetLod(percent);
}

void AdvancedGraphicsOptionsBar::Hide() {
    CloseSelectionBox();
    SliderBar::Hide();
}

void AdvancedGraphicsOptionsBar::CloseSelectionBox() {
    mpSelectionBox.reset();
}

// firstCode chooses both the names and the row codes. With kLightingLow the rows get 103, 104 and
// 105, from which Notify subtracts 103 to get the level back.
void AdvancedGraphicsOptionsBar::ToggleBox(GPoint pos, GSize size, int firstCode) {
    std::vector<SelectionRow> rows;
    for (int level = 0; level < 3; ++level)
        rows.emplace_back(firstCode == kQualityLow ? QualityName(level) : LightingName(level),
                          firstCode + level);
    ToggleSelectionBox(mpSelectionBox, *this, GPoint(mRect.left + pos.x, mRect.top + pos.y), size,
                       rows);
}

void AdvancedGraphicsOptionsBar::ChooseQuality(int quality) {
    Registry* settings = GetRCBarGame().GetSettings();
    // Choosing the stored quality again changes nothing. Without settings there is nothing to
    // compare with, so the choice is applied each time.
    if (settings != nullptr && settings->GetSurfaceQuality() == quality)
        return;
    GetGraphicsBarGame().SetSurfaceQuality(quality);
    if (settings != nullptr)
        settings->SetSurfaceQuality(quality);
    SetQualityText(quality);
}

void AdvancedGraphicsOptionsBar::ChooseLighting(int level) {
    Registry* settings = GetRCBarGame().GetSettings();
    const int model = settings != nullptr ? settings->GetModelShadeMode() : render::kModelDiffuse;
    const int scene = settings != nullptr ? settings->GetSceneShadeMode() : render::kSceneLMaps;
    // Low is flat everywhere, medium adds the light maps, high shades the models too.
    static constexpr int kModes[3][2] = {{render::kModelPlain, render::kScenePlain},
                                         {render::kModelPlain, render::kSceneLMaps},
                                         {render::kModelDiffuse, render::kSceneLMaps}};
    const bool unchanged = level == 0 ? scene == render::kScenePlain
                           : level == 1
                               ? scene == render::kSceneLMaps && model == render::kModelPlain
                               : model == render::kModelDiffuse;
    if (unchanged)
        return;
    // Each row of kModes holds the model mode, then the scene mode. LightingLevel maps the pairs
    // back to their row, so the name shown when the bar is next built matches: plain models with
    // light maps give 1, medium.
    GetGraphicsBarGame().SetShadeModes(kModes[level][0], kModes[level][1]);
    if (settings != nullptr) {
        settings->SetModelShadeMode(kModes[level][0]);
        settings->SetSceneShadeMode(kModes[level][1]);
    }
    SetLightingText(level);
}

// Receives the codes of the bar's own buttons (0 to 4) as well as those of the list rows and of an
// aborted selection.
void AdvancedGraphicsOptionsBar::Notify(int code) {
    GraphicsBarGame& display = GetGraphicsBarGame();
    Registry* settings = GetRCBarGame().GetSettings();
    switch (code) {
    case kQuality:
        // Returns at once, since the end of this method would close the list just opened.
        ToggleBox(mLayout->mQualBoxPos, mLayout->mQualBoxSize, kQualityLow);
        return;
    case kLighting:
        ToggleBox(mLayout->mLightingBoxPos,
                  GSize(mLayout->mLightingBoxSize.x, mLayout->mLightingBoxSize.y), kLightingLow);
        return;
    case kMipMap: {
        // A toggle that is not down means on. This has to agree with the constructor, which calls
        // Toggle for a setting that is on.
        const bool on = !mpMipMap->mDown;
        if (settings != nullptr)
            settings->SetMipMapping(on);
        display.SetMipMapping(on);
        // The textures are refreshed after the new mode is set, here and for filtering;
        // interpolation changes without it.
        display.RefreshTextures();
        return;
    }
    case kInterpolation: {
        const bool on = !mpInterpolation->mDown;
        display.SetInterpolation(on);
        if (settings != nullptr)
            settings->SetInterpolation(on);
        return;
    }
    case kFiltering: {
        const bool on = !mpTriLinear->mDown;
        if (settings != nullptr)
            settings->SetTrilinearFiltering(on);
        display.SetTrilinear(on);
        display.RefreshTextures();
        return;
    }
    default:
        break;
    }
    // Rows 100 to 102 are quality and 103 to 105 lighting, so 104 becomes ChooseLighting(1),
    // medium.
    if (code >= kQualityLow && code < kQualityLow + 3)
        ChooseQuality(code - kQualityLow);
    else if (code >= kLightingLow && code < kLightingLow + 3)
        ChooseLighting(code - kLightingLow);
    else if (code != kSelectionAborted)
        return;
    // Reached after a row is chosen, even the current one, or the selection is aborted. Unknown
    // codes return earlier and leave the list open.
    CloseSelectionBox();
}
