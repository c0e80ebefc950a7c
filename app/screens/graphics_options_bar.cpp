// The display driver, resolution, incremental rendering and gamma, written to the settings as
// they change; driver and size take effect through a restart.
#include "app/screens/graphics_options_bar.h"

#include "app/screens/graphics_bar_game.h"
#include "app/screens/graphics_bar_parts.h"
#include "app/screens/options_bar.h"
#include "app/screens/rc_bar_game.h"
#include "engine/core/ventrix.h"
#include "engine/storage/registry.h"

#include <cmath>
#include <cstdio>

namespace {
// Gamma runs linearly from 0.5 over this span along the track.
constexpr float kGammaLow = 0.5f;
// Natural logarithms: ln 4 - ln 0.5 is ln 8, about 2.079, so the track's far end stands for a
// gamma of about 2.579.
const float kGammaRange = static_cast<float>(std::log(4.0) - std::log(0.5));
// The rasterizer kind of a display mode that names its 3D device.
constexpr int kRasterizerByGuid = 6;

// The two memory fields are the least video memory for the size, without and with 3D hardware, in
// the units of GetVideoMemoryClass.
struct AllowedSize {
    int width;
    int height;
    int softwareMemory;
    int hardwareMemory;
};
// The first row doubles as the fallback size in ChooseDriver, so it has to stay the least
// demanding one.
constexpr AllowedSize kAllowedSizes[] = {{640, 480, 2, 2}, {800, 600, 4, 2}, {1024, 768, 8, 4}};

std::string SizeText(int width, int height) {
    char text[40];
    std::snprintf(text, sizeof text, "%d x %d", width, height);
    return text;
}
} // namespace

// Exactly one of mpSlider and mpGammaText is set here, and later code tells the two cases apart by
// testing them for null. The buttons must be made before the box texts, because SetBoxText
// measures against the button rectangles.
GraphicsOptionsBar::GraphicsOptionsBar(RCBarDataHolder layout)
    : SliderBar(layout, layout->mGraphicsOptBackSprite), mAdvancedBar(layout) {
    GraphicsBarGame& display = GetGraphicsBarGame();
    if (display.IsHardware3D() || display.HasGammaControl()) {
        mSliders.Add(mLayout->mOptSliderSprite, mLayout->mGammaSliderMin, mLayout->mGammaSliderMax);
        mpSlider = &mSliders.GetThumb(0);
    } else {
        mpGammaText = std::make_unique<SpriteControl>();
        mpGammaText->SetSprite(
            GPoint(mRect.left + mLayout->mGammaTextPos.x, mRect.top + mLayout->mGammaTextPos.y),
            mLayout->mGammaTextDisabled);
        mpGammaText->Show(true);
        AddChildBack(mpGammaText.get());
    }
    MakeButtons(mLayout->mGraphicsButtons, RCBarData::kGraphicsButtonNames, {kIncremental});
    // The cast is unchecked and relies on kIncremental being in the list of toggle buttons passed
    // to MakeButtons just above.
    mpIncremental = static_cast<ToggleButton*>(GetButton(kIncremental));

    const bool offered = display.OffersIncremental();
    mIncrementalText.SetSprite(GPoint(mRect.left + mLayout->mIncrementalTextPos.x,
                                      mRect.top + mLayout->mIncrementalTextPos.y),
                               offered ? mLayout->mIncrementalEnabled
                                       : mLayout->mIncrementalDisabled);
    // The button starts out matching the engine: greyed when incremental drawing is not offered,
    // flipped once when it is already on.
    if (!offered)
        mpIncremental->SetEnabled(false);
    else if (display.IsIncremental())
        mpIncremental->Toggle();
    mIncrementalText.Show(true);
    AddChildBack(&mIncrementalText);

    const std::vector<GDisplayDeviceChoice> devices = display.GetDevices();
    const int current = display.GetCurrentDevice();
    // An index of -1 must not reach the list, so an unknown current device leaves the driver box
    // empty.
    SetBoxText(mDriverText, current >= 0 ? devices[current].mName : std::string(), mRect,
               mLayout->mDriverBoxPos, *GetButton(kDriver), mLayout->mBoxSideWidth);
    const auto [width, height] = display.GetScreenSize();
    SetResolutionText(width, height);
    for (TextControl* text : {&mDriverText, &mResolutionText}) {
        text->Show(true);
        AddChildBack(text);
    }

    // The bar moves to where it already stands; the call is made for its second half, which places
    // the advanced bar at this bar's bottom left corner.
    MoveWithChildren(GPoint(mRect.left, mRect.top));
    AddChildBack(&mAdvancedBar);
    SetGammaFromCurrent();
}

// The open list goes first because its notifications point at this bar. The other controls are
// members, so they leave the child list before their own destruction.
GraphicsOptionsBar::~GraphicsOptionsBar() {
    CloseSelectionBox();
    RemoveChild(&mAdvancedBar);
    RemoveChild(&mDriverText);
    RemoveChild(&mResolutionText);
    RemoveChild(&mIncrementalText);
    if (mpGammaText != nullptr)
        RemoveChild(mpGammaText.get());
}

// A size missing from the table is refused whatever the memory. With a memory class of 4, 1024 x
// 768 passes with 3D hardware, which needs 4, but fails without it, which needs 8.
bool GraphicsOptionsBar::IsResolutionAllowed(int width, int height, int videoMemory,
                                             bool hardware3D) {
    for (const AllowedSize& size : kAllowedSizes)
        if (size.width == width && size.height == height)
            return videoMemory >= (hardware3D ? size.hardwareMemory : size.softwareMemory);
    return false;
}

// Linear in the fraction: 0 gives 0.5, and 0.5 gives about 1.54. Must stay the inverse of
// FractionFromGamma, or the thumb would jump when it is set from the stored value.
float GraphicsOptionsBar::GammaFromFraction(double t) {
    return kGammaLow + static_cast<float>(t) * kGammaRange;
}

// Does not clamp: a gamma of 0.4 lies below the track's start and gives about -0.05.
double GraphicsOptionsBar::FractionFromGamma(float gamma) {
    return (gamma - kGammaLow) / kGammaRange;
}

// Skipped when the bar shows the gamma picture instead of a slider, since there is then no thumb 0
// to set.
void GraphicsOptionsBar::SetGammaFromCurrent() {
    if (mpSlider != nullptr)
        mSliders.SetFraction(0, FractionFromGamma(GetGraphicsBarGame().GetGamma()));
}

// Each entry keeps its index in the display's full list, because filtering shifts positions. If
// the display lists 640 x 480, 720 x 480 and 800 x 600 and memory suffices, the result carries
// indexes 0 and 2.
std::vector<std::pair<int, std::pair<int, int>>> GraphicsOptionsBar::GetAllowedSizes() const {
    GraphicsBarGame& display = GetGraphicsBarGame();
    const int memory = display.GetVideoMemoryClass();
    const bool hardware = display.IsHardware3D();
    const std::vector<std::pair<int, int>> sizes = display.GetScreenSizes();
    std::vector<std::pair<int, std::pair<int, int>>> allowed;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (IsResolutionAllowed(sizes[i].first, sizes[i].second, memory, hardware))
            allowed.push_back({static_cast<int>(i), sizes[i]});
    return allowed;
}

void GraphicsOptionsBar::SetResolutionText(int width, int height) {
    SetBoxText(mResolutionText, SizeText(width, height), mRect, mLayout->mResolutionBoxPos,
               *GetButton(kResolution), mLayout->mBoxSideWidth);
}

void GraphicsOptionsBar::OnSliderMoved(int, int) {
    const float gamma = GammaFromFraction(mSliders.GetFraction(0));
    GraphicsBarGame& display = GetGraphicsBarGame();
    // With 3D hardware but no gamma control the slider exists too; dragging it then only stores
    // the value, and OnSliderReleased applies it.
    if (display.HasGammaControl())
        display.ApplyGamma(gamma);
    if (Registry* settings = GetRCBarGame().GetSettings())
        settings->SetGamma(gamma);
}

void GraphicsOptionsBar::OnSliderReleased(int) {
    GraphicsBarGame& display = GetGraphicsBarGame();
    // Reads back what the drag stored; the current gamma is passed along as the default for a
    // setting that is absent.
    if (Registry* settings = GetRCBarGame().GetSettings())
        display.ApplyGamma(settings->GetGamma(display.GetGamma()));
}

void GraphicsOptionsBar::OnMessage(int id) {
    SliderBar::OnMessage(id);
    if (id == kMsgGammaChanged)
        SetGammaFromCurrent();
}

// The list lies over the layer and not inside this bar, so hiding the bar alone would leave it
// open.
void GraphicsOptionsBar::Hide() {
    CloseSelectionBox();
    mAdvancedBar.Hide();
    SliderBar::Hide();
}

void GraphicsOptionsBar::MoveWithChildren(GPoint point) {
    // The base must move first, since GetBottomLeft has to give the new corner for the advanced
    // bar to follow.
    SliderBar::MoveWithChildren(point);
    mAdvancedBar.MoveWithChildren(GetBottomLeft());
}

void GraphicsOptionsBar::CloseSelectionBox() {
    mpSelectionBox.reset();
}

void GraphicsOptionsBar::ToggleBox(GPoint pos, GPoint size, const std::vector<SelectionRow>& rows) {
    ToggleSelectionBox(mpSelectionBox, *this, GPoint(mRect.left + pos.x, mRect.top + pos.y),
                       GSize(size.x, size.y), rows);
}

void GraphicsOptionsBar::ChooseDriver(int index) {
    GraphicsBarGame& display = GetGraphicsBarGame();
    const std::vector<GDisplayDeviceChoice> devices = display.GetDevices();
    // The device list is fetched anew after the rows were built, so the index is checked against
    // the list as it is now.
    if (index < 0 || index >= static_cast<int>(devices.size()))
        return;
    const int current = display.GetCurrentDevice();
    // Compares ids, not indexes; picking the device already in use changes nothing and causes no
    // restart. When the current device is unknown, any choice goes through.
    if (current >= 0 && devices[current].mGuid == devices[index].mGuid)
        return;
    SetBoxText(mDriverText, devices[index].mName, mRect, mLayout->mDriverBoxPos,
               *GetButton(kDriver), mLayout->mBoxSideWidth);
    Registry* settings = GetRCBarGame().GetSettings();
    if (settings == nullptr)
        return;
    // Starts from the stored mode so that fields not set here keep their values.
    GDisplayMode mode = settings->GetDisplayMode();
    mode.mRendererKind = kRasterizerByGuid;
    mode.mRasterizerGuid = devices[index].mGuid;
    // The new device starts at the size the player has now, or at the one every display
    // allows: never at a size of nothing.
    const auto [width, height] = display.GetScreenSize();
    // With a memory class of 4 and no 3D hardware, 800 x 600 is kept, while 1024 x 768 falls back
    // to 640 x 480.
    const bool keep =
        IsResolutionAllowed(width, height, display.GetVideoMemoryClass(), display.IsHardware3D());
    mode.mWidth = keep ? width : kAllowedSizes[0].width;
    mode.mHeight = keep ? height : kAllowedSizes[0].height;
    // The mode must be in the settings before the restart is requested, as the restart is what
    // brings it into effect.
    settings->SetDisplayMode(mode);
    display.RequestRestart();
}

void GraphicsOptionsBar::ChooseSize(int index) {
    GraphicsBarGame& display = GetGraphicsBarGame();
    const std::vector<std::pair<int, int>> sizes = display.GetScreenSizes();
    if (index < 0 || index >= static_cast<int>(sizes.size()))
        return;
    const auto [width, height] = sizes[index];
    if (width == display.GetScreenSize().first)
        return;
    SetResolutionText(width, height);
    Registry* settings = GetRCBarGame().GetSettings();
    if (settings == nullptr)
        return;
    GDisplayMode mode = settings->GetDisplayMode();
    mode.mWidth = width;
    mode.mHeight = height;
    settings->SetDisplayMode(mode);
    display.RequestRestart();
}

void GraphicsOptionsBar::Notify(int code) {
    GraphicsBarGame& display = GetGraphicsBarGame();
    switch (code) {
    case kDriver: {
        std::vector<SelectionRow> rows;
        const std::vector<GDisplayDeviceChoice> devices = display.GetDevices();
        for (std::size_t i = 0; i < devices.size(); ++i)
            rows.emplace_back(devices[i].mName, kDriverChosen + static_cast<int>(i));
        ToggleBox(mLayout->mDriverBoxPos, mLayout->mDriverBoxSize, rows);
        return;
    }
    case kResolution: {
        // A row's code carries the size's index in the display's list.
        std::vector<SelectionRow> rows;
        for (const auto& [index, size] : GetAllowedSizes())
            rows.emplace_back(SizeText(size.first, size.second), kSizeChosen + index);
        ToggleBox(mLayout->mResolutionBoxPos, mLayout->mResolutionBoxSize, rows);
        return;
    }
    case kIncremental:
        display.SetIncremental(!mpIncremental->mDown);
        return;
    case kAdvanced:
        if (mAdvancedBar.IsVisible()) {
            mAdvancedBar.Hide();
        } else {
            // The detail slider is set from the current level before the bar opens, so it doesn't
            // appear with an old position.
            mAdvancedBar.SetDetailFromLod();
            mAdvancedBar.Open();
            RefreshHover(mButtons);
        }
        return;
    case kSelectionAborted:
        CloseSelectionBox();
        return;
    default:
        break;
    }
    // Chosen rows come back as a base plus an index. Driver codes must stay below kSizeChosen, and
    // at most 256 sizes are recognised; a code outside both ranges is ignored.
    if (code >= kDriverChosen && code < kSizeChosen) {
        CloseSelectionBox();
        CloseRCBar();
        // Still works on this bar's members after CloseRCBar, so the bar has to outlive the
        // sending of kDeleteBar.
        ChooseDriver(code - kDriverChosen);
    } else if (code >= kSizeChosen && code < kSizeChosen + 256) {
        CloseSelectionBox();
        CloseRCBar();
        // The index counts in the display's full list, not in the filtered rows, which is the list
        // ChooseSize looks it up in.
        ChooseSize(code - kSizeChosen);
    }
}
