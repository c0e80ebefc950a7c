/*
 * Turns clicks, keys, arrow presses and thumb drags into one scroll position and draws the thumb
 * to fit. Keys, arrows and trough clicks go through ScrollBy, while a drag calls SetThumbPosition
 * directly; both end in SetThumbPosition, which tells the target. The thumb's height follows from
 * the maximum and the view area, and what is left of the trough is mSliderRange, the distance the
 * thumb can travel. mSliderOrigin, mSliderRange and the thumb's own limits describe the same
 * track, so they have to change together.
 */
#include "app/ui/scroll_bar.h"

#include "app/ui/background_control.h"
#include "app/ui/scroll_target.h"
#include "app/ui/scroll_thumb.h"
#include "engine/core/ventrix.h"
#include "engine/display/surface.h"

#include <algorithm>
#include <cstdint>

namespace {
GRuntimeClass* const kScrollBarBases[] = {&ParentControl::sRuntimeClass,
                                          &GNotifyTarget::sRuntimeClass};

constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
// Red is in the lowest byte, then green, then blue: this is red 92, green 30, blue 32.
constexpr std::uint32_t kBevelDark = 92 | 30 << 8 | 32 << 16;
constexpr std::uint32_t kBevelLight = 181 | 127 << 8 | 1 << 16;

// The sprites must come in the order up, down, hover, disabled, as the layout's arrays list them.
ButtonSpec ArrowButton(GPoint origin, const char* const (&sprites)[4], int code) {
    ButtonSpec button;
    button.mOrigin = origin;
    button.mUp = sprites[0];
    button.mDown = sprites[1];
    button.mHover = sprites[2];
    button.mDisabled = sprites[3];
    button.mNotifyCode = code;
    return button;
}
} // namespace

static void* MakeScrollBar() {
    return new ScrollBar(BroadcastTarget::LoadPath{});
}

// Above the default order: a load makes the thumb's picture again after the thumb's own
// members have loaded.
GRuntimeClass ScrollBar::sRuntimeClass("ScrollBar", 4, sizeof(ScrollBar),
                                       GRuntimeClass::kDefaultOrder + 10, &MakeScrollBar,
                                       &ScrollBar::PersistMembers, nullptr, 2, kScrollBarBases,
                                       &DeleteInstance<ScrollBar>);

ScrollBar::ScrollBar(const ScrollBarSpec& layout, ScrollTarget* target) {
    sRuntimeClass.AddInstance(this);
    mParent = target;
    mMaxPosition = layout.mMaxPosition;
    mViewArea = std::max(layout.mViewArea, 1u);
    const GPoint origin(layout.mOriginX, layout.mOriginY);
    SetRect(GRect(origin, GSize(layout.mWidth, layout.mHeight)));
    mBtnSize = GSize(layout.mButtonWidth, layout.mButtonHeight);

    // The bar passes itself as the target, so the arrow's code arrives in Notify.
    mUpArrow.LoadSpec(ArrowButton(origin, layout.mUpArrow, kUpArrowCode), this);
    AddChild(&mUpArrow);
    mDownArrow.LoadSpec(
        ArrowButton(GPoint(origin.x, origin.y + layout.mHeight - layout.mButtonHeight),
                    layout.mDownArrow, kDownArrowCode),
        this);
    AddChild(&mDownArrow);

    // The track starts right below the up arrow.
    mSliderOrigin = GPoint(origin.x, origin.y + layout.mButtonHeight);
    mThumbColor = layout.mThumbColor != 0 ? layout.mThumbColor : kDefaultThumbColor;
    const int thumbHeight = ThumbHeightFor(mMaxPosition, mViewArea);
    mSliderRange = std::max(0, TroughHeight() - thumbHeight);
    // The thumb must exist and stand in its place before MakeThumbSprite runs, since that returns
    // early without a thumb and puts the image at the thumb's present corner.
    mThumb = std::make_unique<ScrollThumb>(mSliderOrigin.y, mSliderOrigin.y + mSliderRange);
    mThumb->mScrollBar = this;
    mThumb->MoveTo(mSliderOrigin);
    // The first image is a pixel narrower than the bar; later ones take its full width.
    MakeThumbSprite(layout.mWidth - 1, thumbHeight);
    mThumb->Show(true);
    AddChild(mThumb.get());
    // With nothing to scroll the thumb is hidden and the arrows are disabled, until SetMaxPosition
    // gets a maximum above 0.
    if (mMaxPosition == 0) {
        SetArrowsEnabled(false);
        mThumb->Show(false);
    }

    // Covers the whole bar but is added at the back, behind the arrows and the thumb. OnClick
    // relies on this to tell a click on the bare trough.
    mpBack = std::make_unique<BackgroundControl>(mRect);
    if (layout.mTroughBitmap != nullptr && *layout.mTroughBitmap != '\0')
        if (Ventrix* engine = GetEngine())
            mpBack->SetBackground(engine->LoadSprite(layout.mTroughBitmap, false, 0), GPoint(), 0,
                                  1, BackgroundControl::kAllTiles);
    mpBack->Show(true);
    AddChildBack(mpBack.get());
}

ScrollBar::ScrollBar(BroadcastTarget::LoadPath path)
    : ParentControl(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

ScrollBar::~ScrollBar() {
    sRuntimeClass.RemoveInstance(this);
}

int ScrollBar::TroughHeight() const {
    return std::max(0, mRect.GetSize().cy - 2 * mBtnSize.cy);
}

// The thumb takes the share of the trough that the view has of the whole. With a trough of 200, a
// maximum of 30 and a view of 10 it is 10 * 200 / 40 = 50 high. It is never lower than an arrow
// button, and the 64-bit sums keep large counts from overflowing.
int ScrollBar::ThumbHeightFor(unsigned max, unsigned view) const {
    const std::uint64_t whole = std::uint64_t{max} + std::max(view, 1u);
    const std::uint64_t height = std::uint64_t{std::max(view, 1u)} * TroughHeight() / whole;
    return std::max(static_cast<int>(height), mBtnSize.cy);
}

// With a range of 150 and a maximum of 30, position 15 lies 75 below the slider's origin. A
// maximum of 0 is handled first because it would be a divisor.
int ScrollBar::ThumbTopFor(int position) const {
    if (mMaxPosition == 0)
        return mSliderOrigin.y;
    return mSliderOrigin.y +
           static_cast<int>(static_cast<double>(mSliderRange) * position / mMaxPosition);
}

void ScrollBar::SetThumbPosition(int position, bool moveThumb) {
    position = static_cast<int>(
        std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(mMaxPosition)));
    // The target hears only of real changes, and the new position is stored before the call, so a
    // target that asks the bar for it gets the new value.
    if (position != mThumbPosition) {
        mThumbPosition = position;
        if (mParent != nullptr)
            mParent->SetScrollPosition(position);
    }
    if (moveThumb && mThumb)
        mThumb->MoveTo(GPoint(mSliderOrigin.x, ThumbTopFor(mThumbPosition)));
}

// Cuts the step to what is left: at position 25 of 30, a step of 10 becomes 5. The work is done in
// 64 bits so that the sum and the negation cannot overflow. A step of 0 ends here without touching
// the thumb.
void ScrollBar::ScrollBy(int delta) {
    const std::int64_t position = mThumbPosition;
    std::int64_t step = delta;
    if (step < 0 && -step > position)
        step = -position;
    if (step > 0 && position + step > static_cast<std::int64_t>(mMaxPosition))
        step = static_cast<std::int64_t>(mMaxPosition) - position;
    if (step != 0)
        SetThumbPosition(static_cast<int>(position + step), true);
}

void ScrollBar::SetArrowsEnabled(bool enabled) {
    mUpArrow.SetEnabled(enabled);
    mDownArrow.SetEnabled(enabled);
}

void ScrollBar::SetMaxPosition(unsigned max) {
    if (mThumb) {
        // Only a change between zero and nonzero shows or hides the thumb and switches the arrows.
        if (mMaxPosition == 0 && max != 0) {
            if (!mThumb->IsVisible())
                mThumb->Show(true);
            SetArrowsEnabled(true);
        } else if (mMaxPosition != 0 && max == 0) {
            if (mThumb->IsVisible())
                mThumb->Show(false);
            SetArrowsEnabled(false);
        }
    }
    if (max == mMaxPosition)
        return;
    // The new maximum is passed along because mMaxPosition still holds the old one here.
    RemakeThumb(max, mViewArea);
    mMaxPosition = max;
}

void ScrollBar::SetViewArea(unsigned view) {
    view = std::max(view, 1u);
    if (view == mViewArea)
        return;
    RemakeThumb(mMaxPosition, view);
    mViewArea = view;
}

void ScrollBar::RemakeThumb(unsigned max, unsigned view) {
    const int height = ThumbHeightFor(max, view);
    MakeThumbSprite(mRect.GetSize().cx, height);
    // Height and range fill the trough between them: in a trough of 200, a thumb of 50 leaves 150
    // to travel.
    mSliderRange = std::max(0, TroughHeight() - height);
    if (mThumb)
        mThumb->SetLimits(mSliderOrigin.y, mSliderOrigin.y + mSliderRange);
}

void ScrollBar::Reset(unsigned view) {
    // The position goes back to 0 first, since SetMaxPosition does not change it.
    SetThumbPosition(0, true);
    SetMaxPosition(0);
    SetViewArea(view);
}

void ScrollBar::MakeThumbSprite(int width, int height) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || !mThumb)
        return;
    mThumbSprite.SetSize("ScrollBar", width, height, kKindScreen);
    const std::uint32_t sprite = mThumbSprite.GetHandle();
    if (sprite != 0) {
        // Three fills laid over each other make a raised edge. For an image of 16 by 50, dark
        // covers it all, light covers 0 to 14 by 0 to 48, and the face covers 2 to 14 by 2 to 48.
        // Dark stays visible at the right and bottom, light at the left and top. An image too
        // small for an inner rectangle goes without that fill.
        engine->FillSprite(sprite, kBevelDark, nullptr, 1.0f);
        const GRect light(0, 0, width - 2, height - 2);
        if (light.IsValid())
            engine->FillSprite(sprite, kBevelLight, &light, 1.0f);
        const GRect face(2, 2, width - 2, height - 2);
        if (face.IsValid())
            engine->FillSprite(sprite, mThumbColor, &face, 1.0f);
    }
    mThumb->SetSprite(GPoint(mThumb->mRect.left, mThumb->mRect.top), sprite);
}

bool ScrollBar::OnKeyDown(int key, int flags) {
    if ((flags & (kButtonShift | kButtonCtrl | kButtonAlt)) != 0)
        return false;
    // The unsigned counts are capped at the largest int, so they can be passed to ScrollBy and
    // negated without overflow.
    const int view = static_cast<int>(std::min<unsigned>(mViewArea, 0x7FFFFFFF));
    const int max = static_cast<int>(std::min<unsigned>(mMaxPosition, 0x7FFFFFFF));
    switch (key) {
    case kKeyPageUp:
        ScrollBy(-view);
        return true;
    case kKeyPageDown:
        ScrollBy(view);
        return true;
    case kKeyEnd:
        // A step of the whole maximum reaches the end from any position, because ScrollBy cuts it
        // to what is left.
        ScrollBy(max);
        return true;
    case kKeyHome:
        ScrollBy(-max);
        return true;
    case kKeyUp:
        ScrollBy(-mArrowScrollByValue);
        return true;
    case kKeyDown:
        ScrollBy(mArrowScrollByValue);
        return true;
    default:
        return false;
    }
}

bool ScrollBar::OnClick(GPoint point, int flags) {
    // The children get the click first; a click they do not take counts for the trough only if the
    // background is the control found at that point.
    if (ParentControl::OnClick(point, flags))
        return true;
    if (!mpBack || FindControlAt(point) != mpBack.get())
        return false;
    const int view = static_cast<int>(std::min<unsigned>(mViewArea, 0x7FFFFFFF));
    // A click above the thumb goes back by one view area, any other trough click goes forward by
    // one.
    const bool above = mThumb && point.y < mThumb->mRect.top;
    ScrollBy(above ? -view : view);
    return true;
}

void ScrollBar::MoveWithChildren(GPoint point) {
    // The shift is measured against mRect, so this must come before the parent's move changes it.
    // Moving the bar from y 100 to 130 shifts the origin and the thumb's limits by 30.
    mSliderOrigin.x += point.x - mRect.left;
    mSliderOrigin.y += point.y - mRect.top;
    if (mThumb)
        mThumb->SetLimits(mSliderOrigin.y, mSliderOrigin.y + mSliderRange);
    ParentControl::MoveWithChildren(point);
}

void ScrollBar::Notify(int code) {
    if (code == kUpArrowCode)
        ScrollBy(-mArrowScrollByValue);
    else if (code == kDownArrowCode)
        ScrollBy(mArrowScrollByValue);
}
