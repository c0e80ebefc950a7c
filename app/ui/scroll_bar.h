#pragma once
// The vertical scroll bar of lists: two hold-to-repeat arrows, a trough and a thumb whose
// height shows how much of the whole is in view. It keeps a position in 0..maximum and tells
// its target every change.
#include "app/ui/hold_button.h"
#include "engine/core/notify.h"
#include "engine/core/parent_control.h"
#include "engine/display/auto_sprite.h"

#include <memory>

class GPersistState;
class BackgroundControl;
class ScrollTarget;
class ScrollThumb;

struct ScrollBarSpec {
    int mOriginX = 0;
    int mOriginY = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mButtonWidth = 0;
    int mButtonHeight = 0;
    const char* mUpArrow[4] = {}; // up, down, hover, disabled
    const char* mDownArrow[4] = {};
    std::uint32_t mThumbColor = 0; // 0: the default colour
    const char* mTroughBitmap = nullptr;
    unsigned mMaxPosition = 0;
    unsigned mViewArea = 0; // 0 counts as 1
};

class ScrollBar : public ParentControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kUpArrowCode = 0;
    static constexpr int kDownArrowCode = 1;
    static constexpr int kArrowRepeatDelay = 500;
    // Red 127, green 76, blue 15 (colours are 0x00BBGGRR).
    static constexpr std::uint32_t kDefaultThumbColor = 0x0F4C7F;

    ScrollBar(const ScrollBarSpec& layout, ScrollTarget* target);
    explicit ScrollBar(BroadcastTarget::LoadPath path);
    ~ScrollBar() override;

    // The position is kept within 0..maximum; with move the thumb goes to its place.
    void SetThumbPosition(int position, bool moveThumb);
    int GetThumbPosition() const { return mThumbPosition; }
    unsigned GetMaxPosition() const { return mMaxPosition; }
    unsigned GetViewArea() const { return mViewArea; }
    void ScrollBy(int delta);
    void SetMaxPosition(unsigned max);
    void SetViewArea(unsigned view);
    // Back to position 0 with nothing to scroll; callers then set the new maximum.
    void Reset(unsigned view);
    void SetArrowScrollBy(int step) { mArrowScrollByValue = step; }
    // The thumb's screen y for a position.
    int ThumbTopFor(int position) const;
    int TroughHeight() const;

    bool OnPollKeys() override { return false; }
    bool OnKeyDown(int key, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    void MoveWithChildren(GPoint point) override;
    void Notify(int code) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    ScrollTarget* mParent = nullptr;
    std::unique_ptr<ScrollThumb> mThumb;
    unsigned mMaxPosition = 0;
    int mThumbPosition = 0;
    unsigned mViewArea = 1;
    GAutoSprite mThumbSprite;
    GPoint mSliderOrigin;
    int mSliderRange = 0;
    GSize mBtnSize;
    int mArrowScrollByValue = 1;
    std::unique_ptr<BackgroundControl> mpBack;
    HoldButton mUpArrow{kArrowRepeatDelay, 0};
    HoldButton mDownArrow{kArrowRepeatDelay, 0};
    std::uint32_t mThumbColor = kDefaultThumbColor;

private:
    int ThumbHeightFor(unsigned max, unsigned view) const;
    // Makes the thumb's image and the drag limits for a maximum and a view area.
    void RemakeThumb(unsigned max, unsigned view);
    void MakeThumbSprite(int width, int height);
    void SetArrowsEnabled(bool enabled);
};
