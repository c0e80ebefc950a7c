/*
 * Lets the user move or resize a control by dragging it, and shows its position or size meanwhile.
 * GetZone sorts a point into a border, a corner or the interior; a press on a border starts a
 * resize at once, while a move waits for OnDragStart. Both capture the mouse for the control and
 * set mCurrentDrag, which OnDrag, GetCursor and Draw then follow until EndDrag clears it. Each new
 * rectangle passes through Constrain before the control gets it.
 */
#include "app/ui/move_resize_util.h"

#include "app/ui/text_control.h"
#include "app/ui/ui_paint.h"
#include "app/ui/ui_seams.h"
#include "engine/core/control.h"
#include "engine/display/font.h"

#include <algorithm>
#include <cstdio>

namespace {
// A corner belongs to two of these masks, so dragging kTopLeft moves both the top and the left
// edge. kMove is in none of them, which is why the size limits below leave a move alone.
constexpr int kTopZones =
    MoveResizeUtil::kTopLeft | MoveResizeUtil::kTop | MoveResizeUtil::kTopRight;
constexpr int kBottomZones =
    MoveResizeUtil::kBottomRight | MoveResizeUtil::kBottom | MoveResizeUtil::kBottomLeft;
constexpr int kLeftZones =
    MoveResizeUtil::kTopLeft | MoveResizeUtil::kBottomLeft | MoveResizeUtil::kLeft;
constexpr int kRightZones =
    MoveResizeUtil::kTopRight | MoveResizeUtil::kRight | MoveResizeUtil::kBottomRight;

bool Inside(const GRect& r, const GRect& bounds) {
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
           r.bottom <= bounds.bottom;
}
} // namespace

GRuntimeClass MoveResizeUtil::sRuntimeClass("MoveResizeUtil", 1, sizeof(MoveResizeUtil),
                                            GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                            0, nullptr);

MoveResizeUtil::MoveResizeUtil(int modes, int options)
    : mModes(modes), mOptions(options), mVerticalResizeCursor(FindCursor("c_dragresizev")),
      mHorizontalResizeCursor(FindCursor("c_dragresizeh")),
      mDiagonal1ResizeCursor(FindCursor("c_dragresized1")),
      mDiagonal2ResizeCursor(FindCursor("c_dragresized2")), mMoveCursor(FindCursor("c_dragmove")) {
    sRuntimeClass.AddInstance(this);
}

MoveResizeUtil::~MoveResizeUtil() {
    sRuntimeClass.RemoveInstance(this);
}

void MoveResizeUtil::SetCursors(CursorSpec* vertical, CursorSpec* horizontal, CursorSpec* diagonal1,
                                CursorSpec* diagonal2, CursorSpec* move) {
    mVerticalResizeCursor = vertical;
    mHorizontalResizeCursor = horizontal;
    mDiagonal1ResizeCursor = diagonal1;
    mDiagonal2ResizeCursor = diagonal2;
    mMoveCursor = move;
}

// Corners are tested before edges, since a corner point also satisfies both edge tests. With
// borders of 4 on a 100 by 50 control at 0,0, the point 2,2 gives kTopLeft, 2,20 gives kLeft and
// 50,20 gives kMove.
int MoveResizeUtil::GetZone(GPoint p, bool ignoreModes) const {
    if (mControl == nullptr)
        return 0;
    const GRect& r = mControl->GetRect();
    if (p.x < r.left || p.y < r.top || p.x >= r.right || p.y >= r.bottom)
        return 0;
    // The right and bottom edges lie outside the control, so dr and db are at least 1 while dl and
    // dt start at 0. At width 100, a right border of 4 would cover dr 1 to 3, columns 97 to 99,
    // and a left one columns 0 to 3.
    const int dl = p.x - r.left, dt = p.y - r.top, dr = r.right - p.x, db = r.bottom - p.y;
    const int bl = mBorderRect.left, bt = mBorderRect.top, br = mBorderRect.right,
              bb = mBorderRect.bottom;
    int zone = kMove;
    if (dl < bl && dt < bt)
        zone = kTopLeft;
    else if (dr < br && dt < bt)
        zone = kTopRight;
    else if (dr < br && db < bb)
        zone = kBottomRight;
    else if (dl < bl && db < bb)
        zone = kBottomLeft;
    else if (dl < bl)
        zone = kLeft;
    else if (dr < br)
        zone = kRight;
    else if (dt < bt)
        zone = kTop;
    else if (db < bb)
        zone = kBottom;
    // A zone that is switched off gives 0 and does not fall back to a neighbour: without kTopLeft
    // in mModes that corner is dead even if kTop and kLeft are allowed.
    if (!ignoreModes && (zone & mModes) == 0)
        return 0;
    return zone;
}

bool MoveResizeUtil::OnLButtonDown(GPoint point) {
    const int zone = GetZone(point);
    if (zone != 0 && mControl != nullptr) {
        if ((mOptions & kShowOrigin) != 0)
            mControl->Invalidate();
        if (zone != kMove) {
            mCurrentDrag = zone;
            mDragOffset =
                GPoint(point.x - mControl->GetRect().left, point.y - mControl->GetRect().top);
            CaptureMouse(mControl);
        }
    }
    return true;
}

bool MoveResizeUtil::OnDragStart(GPoint, GPoint pressPoint, int) {
    if (mControl == nullptr)
        return false;
    // Capture already held means that OnLButtonDown began a resize, so the drag simply goes on
    // with that zone.
    if (HasMouseCapture(mControl))
        return true;
    if (GetZone(pressPoint) != kMove)
        return false;
    mCurrentDrag = kMove;
    // Measured from the press, not from where the drag was noticed, so the grabbed spot stays
    // under the pointer. A press at 30,12 on a control at 10,10 gives 20,2, and dragging to 50,40
    // then asks for the origin 30,38.
    mDragOffset =
        GPoint(pressPoint.x - mControl->GetRect().left, pressPoint.y - mControl->GetRect().top);
    CaptureMouse(mControl);
    return true;
}

bool MoveResizeUtil::OnDrag(GPoint p) {
    if (mControl == nullptr || !HasMouseCapture(mControl))
        return false;
    GRect r = mControl->GetRect();
    const int zone = mCurrentDrag;
    if (zone == kMove) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        r = GRect(p.x - mDragOffset.x, p.y - mDragOffset.y, p.x - mDragOffset.x + w,
                  p.y - mDragOffset.y + h);
    } else {
        if (zone & kLeftZones)
            r.left = p.x;
        if (zone & kRightZones)
            r.right = p.x;
        if (zone & kTopZones)
            r.top = p.y;
        if (zone & kBottomZones)
            r.bottom = p.y;
    }
    // The dragged edge gives way and the opposite one stays put. With the right edge at 200 and a
    // minimum width of 50, pulling the left edge to 180 sets it to 150.
    if (r.bottom - r.top < mMinSize.cy) {
        if (zone & kTopZones)
            r.top = r.bottom - mMinSize.cy;
        else if (zone & kBottomZones)
            r.bottom = r.top + mMinSize.cy;
    }
    if (r.right - r.left < mMinSize.cx) {
        if (zone & kLeftZones)
            r.left = r.right - mMinSize.cx;
        else if (zone & kRightZones)
            r.right = r.left + mMinSize.cx;
    }
    mControl->SetRect(Constrain(zone, r));
    return true;
}

GRect MoveResizeUtil::Constrain(int zone, GRect r) const {
    if (mConstrainRect.IsValid() && !Inside(r, mConstrainRect)) {
        // A move shifts the rectangle back into the bounds, while a resize cuts off what sticks
        // out. The cut reads from a copy of r because r also receives the result.
        if (zone == kMove)
            r.MoveInside(mConstrainRect);
        else
            r.IntersectOrEmpty(GRect(r), mConstrainRect);
    }
    // A default GSize means no maximum. As above, the dragged edge is the one that gives way.
    if (mMaxSize != GSize()) {
        if (r.bottom - r.top > mMaxSize.cy) {
            if (zone & kTopZones)
                r.top = r.bottom - mMaxSize.cy;
            else if (zone & kBottomZones)
                r.bottom = r.top + mMaxSize.cy;
        }
        if (r.right - r.left > mMaxSize.cx) {
            if (zone & kLeftZones)
                r.left = r.right - mMaxSize.cx;
            else if (zone & kRightZones)
                r.right = r.left + mMaxSize.cx;
        }
    }
    return r;
}

// Treats the rectangle as a move, so the maximum size has no effect on it.
GRect MoveResizeUtil::ConstrainRect(const GRect& rect) const {
    return Constrain(kMove, rect);
}

bool MoveResizeUtil::OnDragEnd() {
    EndDrag();
    return true;
}

void MoveResizeUtil::EndDrag() {
    mDragOffset = GPoint();
    // Cleared before the control is invalidated, so that the repaint finds no drag and Draw leaves
    // the label out.
    mCurrentDrag = 0;
    if (mControl != nullptr) {
        ReleaseMouseCaptureOf(mControl);
        mControl->Invalidate();
    }
}

CursorSpec* MoveResizeUtil::GetCursor(GPoint point) const {
    // During a drag the zone that began it decides, so the cursor does not change when the pointer
    // runs ahead of the border.
    const int zone = mCurrentDrag != 0 ? mCurrentDrag : GetZone(point);
    if (zone == kMove)
        return (mOptions & kShowMoveCursor) != 0 &&
                       (mCurrentDrag != 0 || (mOptions & kShowMoveCursorOnHover) != 0)
                   ? mMoveCursor
                   : nullptr;
    if (zone == 0 || (mOptions & kShowResizeCursors) == 0)
        return nullptr;
    switch (zone) {
    case kTopLeft:
    case kBottomRight:
        return mDiagonal1ResizeCursor;
    case kTop:
    case kBottom:
        return mVerticalResizeCursor;
    case kTopRight:
    case kBottomLeft:
        return mDiagonal2ResizeCursor;
    default:
        return mHorizontalResizeCursor;
    }
}

void MoveResizeUtil::Draw(std::uint32_t target, const GRegion* clip) {
    if (mCurrentDrag == 0 || mControl == nullptr)
        return;
    const bool origin = (mOptions & kShowOrigin) != 0;
    const bool size = (mOptions & kShowSize) != 0;
    // A move shows the label only with kShowOrigin, a resize only with kShowSize. When both
    // options are set, either kind of drag shows both lines.
    if (mCurrentDrag == kMove ? !origin : !size)
        return;
    const GRect& r = mControl->GetRect();
    char text[96];
    if (origin && size)
        std::snprintf(text, sizeof text, "Origin %d,%d\nSize %dx%d", r.left, r.top,
                      r.right - r.left, r.bottom - r.top);
    else if (origin)
        std::snprintf(text, sizeof text, "Origin %d,%d", r.left, r.top);
    else
        std::snprintf(text, sizeof text, "Size %dx%d", r.right - r.left, r.bottom - r.top);
    Font* font = FontOrDefault(mStatsFont);
    if (font == nullptr)
        return;
    const GSize extent = font->GetTextExtent(text, -1);
    // The 2 leaves one pixel around the text, and the label never outgrows the control: text 80
    // wide asks for 82, but on a control 60 wide the box stops at 60.
    const GRect box(r.left, r.top, r.left + std::min(extent.cx + 2, r.right - r.left),
                    r.top + std::min(extent.cy + 2, r.bottom - r.top));
    // The text is placed from the box and not from the part, so the pieces drawn for several clip
    // rectangles join up into one label.
    for (const GRect& part : ClipRects(clip, box)) {
        FillColor(target, mStatsBackground, part, 1.0f);
        font->DrawText(target, GPoint(box.left + 1, box.top + 1), kCenterAbsoluteTop, text, -1,
                       &part, nullptr);
    }
}
