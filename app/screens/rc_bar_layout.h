#pragma once
// The art and geometry of the right-click bar and every bar that opens under it, read from
// "rc_layout.txt". One record is shared by the bar and its sub-bars through a counted holder,
// which a save holds; none of the record's fields is saved: a load reads the file again.
#include "app/ui/button.h"
#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"
#include "engine/storage/rep_ref.h"

#include <array>
#include <cstdint>
#include <string>

class ConfigFile;
class Font;

// A button group of the layout: the buttons' looks by index, which is also their code.
template <std::size_t N> using RCButtonGroup = std::array<ButtonResSpec, N>;

class RCBarData {
    G_DECLARE_RUNTIME_CLASS()

public:
    // The right-click bar's buttons, by their index in the group.
    enum RCButton : int {
        kClosed = 0,
        kOpen = 1,
        kInvExit = 2,
        kHint = 3,
        kRadio = 4,
        kCamera = 5,
        kCine = 6,
        kCineOff = 7,
        kHelp = 8,
        kOptions = 9,
        kExit = 10,
    };
    static const char* const kRCButtonNames[11];
    static const char* const kOptButtonNames[4];
    static const char* const kSoundButtonNames[4];
    static const char* const kAdvButtonNames[3];
    static const char* const kGraphicsButtonNames[4];
    static const char* const kGameButtonNames[3];
    static const char* const kAdvGraphButtonNames[5];

    // Reads the file at once.
    RCBarData();
    // What a load makes: every field at its default, until the load reads the file.
    struct LoadPath {};
    explicit RCBarData(LoadPath);
    RCBarData(const RCBarData& other);
    RCBarData& operator=(const RCBarData& other) = default;
    ~RCBarData();
    // Saves nothing; loading reads the file as it is then, so a game loaded after the file
    // changed shows the new layout.
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // Reads "rc_layout.txt"; a missing or unreadable file is reported as a serious error and every
    // field keeps its default.
    void Read();
    // Every field from a parsed layout.
    void ReadFrom(ConfigFile& file);
    // Every field in order, sprites by name: what a layout reads as.
    std::string Dump() const;

    GRect mBounds;
    std::uint32_t mBackSprite = 0;
    std::uint32_t mCamBackSprite = 0;
    std::uint32_t mCamLinkSprite = 0;
    Font* mStatusFont = nullptr;
    GRect mScoreRect;
    GRect mDayRect;
    GRect mTimeRect;
    GRect mCamFirstRect;
    GPoint mCurrInvPos;
    GPoint mCamLinkPos;
    GPoint mDlgLinkPos;
    GPoint mOptLinkPos;
    GPoint mAdvOptLinkPos;
    GPoint mSubOptLinkPos;
    GSize mCamOffset;
    std::uint32_t mOptBackSprite = 0;
    std::uint32_t mOptSliderSprite = 0;
    GPoint mOptSliderMin;
    GPoint mOptSliderMax;
    std::array<GPoint, 5> mSoundSliderMin{};
    std::array<GPoint, 5> mSoundSliderMax{};
    GPoint mGammaSliderMin;
    GPoint mGammaSliderMax;
    GPoint mMouseSliderMin;
    GPoint mMouseSliderMax;
    GPoint mDetailSliderMin;
    GPoint mDetailSliderMax;
    std::uint32_t mAdvOptBackSprite = 0;
    std::uint32_t mSoundOptBackSprite = 0;
    std::uint32_t mGameOptBackSprite = 0;
    std::uint32_t mGraphicsOptBackSprite = 0;
    GPoint mDriverBoxPos;
    GPoint mResolutionBoxPos;
    GPoint mDriverBoxSize;
    GPoint mResolutionBoxSize;
    std::uint32_t mIncrementalEnabled = 0;
    std::uint32_t mIncrementalDisabled = 0;
    GPoint mIncrementalTextPos;
    std::uint32_t mGammaTextDisabled = 0;
    GPoint mGammaTextPos;
    std::uint32_t mAdvGraphOptBackSprite = 0;
    GPoint mQualBoxPos;
    GPoint mLightingBoxPos;
    GSize mQualBoxSize;
    GPoint mLightingBoxSize;
    std::uint32_t mMipMapEnabled = 0;
    std::uint32_t mMipMapDisabled = 0;
    GPoint mMipMapTextPos;
    std::uint32_t mInterpolationEnabled = 0;
    std::uint32_t mInterpolationDisabled = 0;
    GPoint mInterpolationTextPos;
    std::uint32_t mFilteringEnabled = 0;
    std::uint32_t mFilteringDisabled = 0;
    GPoint mFilteringTextPos;
    std::uint32_t mLODEnabled = 0;
    std::uint32_t mLODDisabled = 0;
    GPoint mLODTextPos;
    // The width of the box frame's side "rc_box_side" (0 when the data lacks it).
    int mBoxSideWidth = 0;
    RCButtonGroup<11> mRCButtons{};
    RCButtonGroup<4> mOptButtons{};
    RCButtonGroup<4> mSoundButtons{};
    RCButtonGroup<3> mAdvButtons{};
    RCButtonGroup<4> mGraphicsButtons{};
    RCButtonGroup<3> mGameButtons{};
    RCButtonGroup<5> mAdvGraphButtons{};
    std::string mCinematicEnableText;
    std::string mCinematicDisableText;

private:
    void Zero();
};

// The shared record: the popper, the bar and its sub-bars hold it as long as any of them lives.
using RCBarDataHolder = SRepRef<RCBarData>;

// A record read from "rc_layout.txt" now, in a holder of its own.
RCBarDataHolder ReadRCBarLayout();
