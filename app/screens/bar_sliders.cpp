// Thumbs on tracks and their locked drag.
#include "app/screens/bar_sliders.h"

#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/mouse_trap.h"
#include "app/ui/ui_seams.h"
#include "engine/core/parent_control.h"
#include "engine/core/ventrix.h"

#include <algorithm>
#include <cmath>

// The ends are stored relative to the bar, and GetMin and GetMax add the bar's present left edge,
// so the track follows a bar that moves. The returned index is the one the other methods take.
int BarSliders::Add(std::uint32_t sprite, GPoint min, GPoint max) {
    const GRect& bar = mBar.GetRect();
    Slider slider;
    slider.thumb = std::make_unique<SpriteControl>();
    slider.thumb->SetCursorByName("c_zoom");
    slider.thumb->SetSprite(GPoint(bar.left + min.x, bar.top + min.y), sprite);
    slider.thumb->Show(true);
    slider.minX = min.x;
    slider.maxX = max.x;
    mBar.AddChildBack(slider.thumb.get());
    mSliders.push_back(std::move(slider));
    mDrag.SetControl(&mBar);
    return GetCount() - 1;
}

int BarSliders::GetMin(int i) const {
    return mBar.GetRect().left + mSliders[i].minX;
}

int BarSliders::GetMax(int i) const {
    return mBar.GetRect().left + mSliders[i].maxX;
}

int BarSliders::MoveSlider(int i, int x) {
    SpriteControl& thumb = *mSliders[i].thumb;
    const int lo = GetMin(i);
    const int hi = GetMax(i);
    // Must come before the clamp and the division: std::clamp needs lo <= hi, and equal ends would
    // divide by zero.
    if (hi <= lo) {
        thumb.MoveTo(GPoint(lo, thumb.GetRect().top));
        return 0;
    }
    x = std::clamp(x, lo, hi);
    thumb.MoveTo(GPoint(x, thumb.GetRect().top));
    // The product is taken in long long so it cannot overflow an int. The division drops the rest:
    // 50 pixels along a track of 150 gives 33.
    return static_cast<int>(static_cast<long long>(x - lo) * 100 / (hi - lo));
}

// A percent outside 0 to 100 ends at the nearer end, as MoveSlider clamps the position. Pixels are
// whole, so reading back can give less: on a track of 150, 33 percent lands on pixel 49, which
// GetPercent reports as 32.
void BarSliders::SetPercent(int i, int percent) {
    const int lo = GetMin(i);
    MoveSlider(i, lo + static_cast<int>(static_cast<long long>(GetMax(i) - lo) * percent / 100));
}

int BarSliders::GetPercent(int i) const {
    const int lo = GetMin(i);
    const int hi = GetMax(i);
    if (hi <= lo)
        return 0;
    return static_cast<int>(static_cast<long long>(mSliders[i].thumb->GetRect().left - lo) * 100 /
                            (hi - lo));
}

void BarSliders::SetFraction(int i, double t) {
    const int lo = GetMin(i);
    const int span = std::max(0, GetMax(i) - lo);
    // Tested before the clamp because a NaN would pass through it and has no valid int value.
    // Infinity also goes to the left end.
    if (!std::isfinite(t))
        t = 0.0;
    MoveSlider(i, lo + static_cast<int>(std::trunc(std::clamp(t, 0.0, 1.0) * span)));
}

double BarSliders::GetFraction(int i) const {
    const int lo = GetMin(i);
    const int hi = GetMax(i);
    if (hi <= lo)
        return 0.0;
    return static_cast<double>(mSliders[i].thumb->GetRect().left - lo) / (hi - lo);
}

// Where thumbs overlap, the one added first wins; hidden thumbs are passed over.
int BarSliders::FindThumb(GPoint point) {
    for (std::size_t i = 0; i < mSliders.size(); ++i)
        if (mSliders[i].thumb->IsVisible() && mSliders[i].thumb->ContainsPoint(point))
            return static_cast<int>(i);
    return kNone;
}

bool BarSliders::StartDrag(GPoint point) {
    const int i = FindThumb(point);
    // Off every thumb, nothing has changed yet when false is returned.
    if (i == kNone)
        return false;
    mSelected = i;
    ShowRCBarTrap(false);
    mDrag.Lock();
    return true;
}

void BarSliders::EndDrag() {
    if (mSelected == kNone)
        return;
    // The rectangle is copied while mSelected still names the thumb. The pointer is placed last,
    // once the mouse is unlocked.
    const GRect r = mSliders[mSelected].thumb->GetRect();
    mSelected = kNone;
    mDrag.Unlock(false);
    ShowRCBarTrap(true);
    SetMousePosition(GPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void BarSliders::OnMessage(int id) {
    // The drag sees the message first, so that IsLocked below already reflects it.
    mDrag.OnMessage(id);
    if (mSelected == kNone || mDrag.IsLocked())
        return;
    // The capture went elsewhere mid-drag: the trap must take clicks outside the bar again.
    mSelected = kNone;
    ShowRCBarTrap(true);
}

void ShowRCBarTrap(bool show) {
    RCBar* bar = RCBarPopper::Exists() ? RCBarPopper::Get()->GetRCBar() : nullptr;
    if (bar != nullptr && bar->mTrap != nullptr)
        bar->mTrap->Show(show);
}

// Does nothing when no bar is up. The height stops at 0: a bar 40 high with dy -60 becomes 0, not
// -20.
void GrowRCBar(int dy) {
    RCBar* bar = RCBarPopper::Exists() ? RCBarPopper::Get()->GetRCBar() : nullptr;
    if (bar == nullptr)
        return;
    const GRect& r = bar->GetRect();
    bar->SetSize(GSize(r.right - r.left, std::max(0, r.bottom - r.top + dy)));
}

int SpriteHeight(std::uint32_t sprite) {
    Ventrix* engine = GetEngine();
    return sprite != 0 && engine != nullptr ? engine->GetSpriteSize(sprite).cy : 0;
}
