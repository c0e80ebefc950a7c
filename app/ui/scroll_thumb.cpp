/*
 * Lets the mouse drag the thumb up and down its track and turns its place into a scroll position.
 * OnDragStart notes where the thumb was gripped, OnDrag moves it and reports to the scroll bar,
 * and OnDragEnd settles it and gives up the mouse capture. The bar sets the limits through
 * SetLimits.
 */
#include "app/ui/scroll_thumb.h"

#include "app/ui/scroll_bar.h"
#include "app/ui/ui_seams.h"

#include <algorithm>

namespace {
GRuntimeClass* const kScrollThumbBases[] = {&SpriteControl::sRuntimeClass,
                                            &GNotifyTarget::sRuntimeClass};
constexpr int kThumbOrder = 499;
} // namespace

static void* MakeScrollThumb() {
    return new ScrollThumb(BroadcastTarget::LoadPath{});
}

GRuntimeClass ScrollThumb::sRuntimeClass("ScrollThumb", 1, sizeof(ScrollThumb), kThumbOrder,
                                         &MakeScrollThumb, &ScrollThumb::PersistMembers, nullptr, 2,
                                         kScrollThumbBases, &DeleteInstance<ScrollThumb>);

ScrollThumb::ScrollThumb(int low, int high) {
    sRuntimeClass.AddInstance(this);
    SetLimits(low, high);
}

ScrollThumb::ScrollThumb(BroadcastTarget::LoadPath path)
    : SpriteControl(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

ScrollThumb::~ScrollThumb() {
    sRuntimeClass.RemoveInstance(this);
}

void ScrollThumb::SetLimits(int low, int high) {
    minY = low;
    // A high end below the low one is raised to it, as std::clamp in OnDrag needs limits in order.
    maxY = std::max(low, high);
    slideRange = maxY - minY;
}

bool ScrollThumb::OnDragStart(GPoint point, GPoint, int) {
    // Keeps the gripped spot under the mouse: a press at y 110 on a thumb whose top is 100 stores
    // -10, so the mouse at 150 puts the top at 140.
    mOffset = GPoint(mRect.left - point.x, mRect.top - point.y);
    CaptureMouse(this);
    return true;
}

bool ScrollThumb::OnDrag(GPoint point, GPoint, int) {
    const int y = std::clamp(mOffset.y + point.y, minY, maxY);
    MoveTo(GPoint(mRect.left, y));
    // With limits 100 and 250 and a maximum of 30, a top of 175 gives 75 * 30 / 150 = 15.
    if (mScrollBar != nullptr) {
        // No slide range (a thumb as tall as its trough) stands for position 0.
        const int position = slideRange > 0
                                 ? static_cast<int>(static_cast<double>(y - minY) *
                                                    mScrollBar->GetMaxPosition() / slideRange)
                                 : 0;
        // False leaves the thumb where the mouse put it instead of jumping to the exact place of
        // the whole position.
        mScrollBar->SetThumbPosition(position, false);
    }
    return true;
}

bool ScrollThumb::OnDragEnd(GPoint, int) {
    // The position is unchanged, so this only moves the thumb to its exact place.
    if (mScrollBar != nullptr)
        mScrollBar->SetThumbPosition(mScrollBar->GetThumbPosition(), true);
    ReleaseMouseCaptureOf(this);
    return true;
}
