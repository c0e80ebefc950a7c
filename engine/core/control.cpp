/*
 * Keeps a control's rectangle, visibility, cursor and tool tip, and tells the interface manager
 * through UIHooks what to redraw or look up again. Changes of place funnel into SetRect, which
 * invalidates the old and new areas around the assignment; changes of visibility go through Show.
 * Redrawing depends on mVisible and mRect as they stand at the moment of the call, so the order of
 * invalidating and assigning matters throughout. SpriteControl adds a sprite whose size becomes
 * the size of the rectangle.
 */
#include "engine/core/control.h"

#include "engine/core/ui_hooks.h"

namespace {
GRuntimeClass* const kControlBases[] = {&EventHandler::sRuntimeClass};
GRuntimeClass* const kSpriteBases[] = {&Control::sRuntimeClass};
// The game gives these classes their saved forms (the engine does not link the save code).

bool Overlap(const GRect& a, const GRect& b) {
    // Right and bottom edges are exclusive, so rectangles that merely share an edge do not
    // overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Widened before the multiplication, so that large sides do not overflow an int.
std::int64_t Area(const GRect& r) {
    return static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
}
} // namespace

GRuntimeClass ToolTipSpec::sRuntimeClass("ToolTipSpec", 2, sizeof(ToolTipSpec),
                                         GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 0,
                                         nullptr);
GRuntimeClass Control::sRuntimeClass("Control", 3, sizeof(Control), GRuntimeClass::kDefaultOrder,
                                     nullptr, nullptr, nullptr, 1, kControlBases);
GRuntimeClass SpriteControl::sRuntimeClass("SpriteControl", 1, sizeof(SpriteControl),
                                           GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                           1, kSpriteBases);

ToolTipSpec::ToolTipSpec() {
    sRuntimeClass.AddInstance(this);
}
ToolTipSpec::ToolTipSpec(const ToolTipSpec& other) : mFont(other.mFont), mText(other.mText) {
    sRuntimeClass.AddInstance(this);
}
ToolTipSpec::~ToolTipSpec() {
    sRuntimeClass.RemoveInstance(this);
}

// ---- Control ----

Control::Control() {
    sRuntimeClass.AddInstance(this);
}

Control::Control(const GRect& rect) : mRect(rect) {
    sRuntimeClass.AddInstance(this);
}

// The copy gets a tool tip of its own but shares the cursor pointer, and its EventHandler part
// starts fresh instead of being copied.
Control::Control(const Control& other)
    : EventHandler(), mCursor(other.mCursor),
      mToolTip(other.mToolTip ? std::make_unique<ToolTipSpec>(*other.mToolTip) : nullptr),
      mVisible(other.mVisible), mAutoInvalidate(other.mAutoInvalidate), mRect(other.mRect) {
    sRuntimeClass.AddInstance(this);
}

Control::Control(LoadPath path) : EventHandler(path) {
    sRuntimeClass.AddInstance(this);
}

Control::~Control() {
    // Nothing the interface manager keeps may outlive the control: captures, the last
    // tool tip (which may be this control's) and the last cursor.
    if (HasApp())
        UIHooks().ForgetControl(this);
    mToolTip.reset();
    // The plain form is called because derived parts are already destroyed here and their
    // overrides can no longer be reached.
    if (mAutoInvalidate)
        InvalidatePlain();
    sRuntimeClass.RemoveInstance(this);
}

bool Control::ContainsPointPlain(GPoint p) const {
    return mVisible && p.x >= mRect.left && p.x < mRect.right && p.y >= mRect.top &&
           p.y < mRect.bottom;
}

// A hidden or unplaced control asks for no redraw, so callers must invalidate while the control is
// still visible and still has the rectangle concerned.
void Control::InvalidatePlain() {
    if (mVisible && mRect.IsValid() && mRect != kUnsetRect)
        UIHooks().InvalidateRect(mRect);
}

Control* Control::FindControlAt(GPoint point) {
    return ContainsPoint(point) ? this : nullptr;
}

bool Control::ContainsPoint(GPoint point) {
    return ContainsPointPlain(point);
}

void Control::Invalidate() {
    InvalidatePlain();
}

void Control::AutoInvalidate() {
    if (mAutoInvalidate)
        Invalidate();
}

void Control::Draw(std::uint32_t, const GRegion*) {}

void Control::MoveWithChildren(GPoint point) {
    MoveTo(point);
}

// Moves or resizes the control and redraws what it uncovers and what it now covers. An unchanged
// rectangle returns early, without OnRectChanged or a redraw.
void Control::SetRect(const GRect& rect) {
    if (rect == mRect)
        return;
    const bool wasVisible = mVisible;
    const GRect oldRect = mRect;
    bool useUnion = false;
    GRect unionRect;
    if (wasVisible && mAutoInvalidate) {
        if (oldRect != kUnsetRect && rect != kUnsetRect && Overlap(oldRect, rect)) {
            unionRect =
                GRect(std::min(oldRect.left, rect.left), std::min(oldRect.top, rect.top),
                      std::max(oldRect.right, rect.right), std::max(oldRect.bottom, rect.bottom));
            // One joint redraw is chosen when it covers less than the two separate ones. Moving a
            // 100 by 100 control 10 to the right gives a union of 11000 against 20000, so the
            // union wins; moving it 90 along both axes gives 36100 against 20000, so each is
            // redrawn by itself.
            useUnion = Area(unionRect) < Area(oldRect) + Area(rect);
        }
        // Must come before the assignment, since Invalidate works on the current mRect.
        if (!useUnion)
            Invalidate();
    }
    mRect = rect;
    OnRectChanged(oldRect, rect);
    if (wasVisible && mAutoInvalidate) {
        if (useUnion) {
            // Visibility is read again because an override of OnRectChanged may have hidden the
            // control.
            if (mVisible && unionRect.IsValid())
                UIHooks().InvalidateRect(unionRect);
        } else {
            Invalidate();
        }
    }
}

void Control::MoveTo(GPoint point) {
    SetRect(GRect(point, mRect.GetSize()));
}

void Control::Show(bool show) {
    if (show) {
        // The flag is set before invalidating here and cleared after it below, because a hidden
        // control's invalidation does nothing. Hiding also gives up the control's captures.
        mVisible = true;
        AutoInvalidate();
    } else {
        AutoInvalidate();
        mVisible = false;
        UIHooks().ReleaseCapturesOf(this);
    }
    UIHooks().InvalidateHover(this);
}

void Control::Hide() {
    Show(false);
}

CursorSpec* Control::GetCursorAt(GPoint point) {
    // Asks the virtual ContainsPoint, so an override that reshapes the control also decides where
    // its cursor and tool tip apply.
    return ContainsPoint(point) ? mCursor : nullptr;
}

ToolTipSpec* Control::GetToolTipAt(GPoint point) {
    return ContainsPoint(point) ? mToolTip.get() : nullptr;
}

void Control::OnRectChanged(const GRect&, const GRect&) {
    if (mVisible)
        UIHooks().InvalidateHover(this);
}

void Control::MoveBy(int dx, int dy) {
    // Goes through the virtual MoveWithChildren, so that a control with children can carry them
    // along.
    MoveWithChildren(GPoint(mRect.left + dx, mRect.top + dy));
}

void Control::SetSize(GSize size) {
    SetRect(GRect(GPoint(mRect.left, mRect.top), size));
}

void Control::CenterIn(const GRect& rect) {
    const int width = mRect.right - mRect.left;
    const int height = mRect.bottom - mRect.top;
    // Each half is truncated separately: a width of 50 centred between 100 and 300 starts at 100 +
    // 100 - 25 = 175.
    MoveWithChildren(GPoint(rect.left + (rect.right - rect.left) / 2 - width / 2,
                            rect.top + (rect.bottom - rect.top) / 2 - height / 2));
}

void Control::SetCursor(CursorSpec* cursor) {
    if (cursor == mCursor)
        return;
    mCursor = cursor;
    if (mVisible)
        UIHooks().InvalidateHover(nullptr);
}

void Control::SetCursorByName(const char* name) {
    SetCursor(UIHooks().FindCursorSpec(name));
}

// Creates an empty tool tip on first use, so the answer is never null; GetToolTipAt only reports
// one that exists.
ToolTipSpec* Control::GetToolTip() {
    if (!mToolTip)
        mToolTip = std::make_unique<ToolTipSpec>();
    return mToolTip.get();
}

void Control::ClearToolTip() {
    mToolTip.reset();
    if (mVisible)
        UIHooks().InvalidateHover(this);
}

void Control::SetToolTipText(const std::string& text) {
    // With no tool tip yet, even an empty text goes on and creates one.
    if (mToolTip && mToolTip->mText == text)
        return;
    GetToolTip()->mText = text;
    if (mVisible)
        UIHooks().InvalidateHover(this);
}

void Control::SetToolTipId(const char* key) {
    SetToolTipText(UIHooks().GetString("ToolTips", key));
}

// ---- SpriteControl ----

SpriteControl::SpriteControl() {
    sRuntimeClass.AddInstance(this);
}

SpriteControl::SpriteControl(const GRect& rect) : Control(rect) {
    sRuntimeClass.AddInstance(this);
}

SpriteControl::SpriteControl(GPoint origin, std::uint32_t sprite) {
    sRuntimeClass.AddInstance(this);
    // During construction this reaches SpriteControl's own SetSprite, not an override further
    // down. The control is still hidden, so no redraw is requested.
    SetSprite(origin, sprite);
}

SpriteControl::SpriteControl(const SpriteControl& other)
    : Control(other), mSprite(other.mSprite), mBlitFx(other.mBlitFx), mUseBlitFx(other.mUseBlitFx) {
    sRuntimeClass.AddInstance(this);
}

SpriteControl::SpriteControl(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

SpriteControl::~SpriteControl() {
    sRuntimeClass.RemoveInstance(this);
}

void SpriteControl::LoadResources() {
    if (mSprite != 0)
        UIHooks().LoadSprite(mSprite);
}

void SpriteControl::UnloadResources() {
    if (mSprite != 0)
        UIHooks().UnloadSprite(mSprite);
}

void SpriteControl::Draw(std::uint32_t target, const GRegion* clip) {
    // Sprite 0 stands for none and draws nothing. The blit effects are passed only while
    // mUseBlitFx is set.
    if (mVisible && mSprite != 0)
        UIHooks().DrawSprite(target, mSprite, GPoint(mRect.left, mRect.top), nullptr, clip,
                             mUseBlitFx ? &mBlitFx : nullptr);
}

void SpriteControl::SetSprite(GPoint origin, std::uint32_t sprite) {
    // The same sprite only moves; its size is not asked for again.
    if (sprite == mSprite) {
        MoveWithChildren(origin);
        return;
    }
    mSprite = sprite;
    const GRect before = mRect;
    SetRect(GRect(origin, UIHooks().GetSpriteSize(sprite)));
    // SetRect does nothing for an equal rectangle, so a new sprite of the same size in the same
    // place needs its own redraw.
    if (mRect == before)
        AutoInvalidate();
}

void SpriteControl::ClearSprite() {
    if (mSprite != 0) {
        // The rectangle stays as it was, which lets the redraw cover the area the sprite occupied.
        mSprite = 0;
        AutoInvalidate();
    }
}

bool SpriteControl::HitTestSprite(GPoint point, std::uint32_t sprite) {
    if (!mVisible)
        return false;
    // The point is made relative to the sprite's corner: with the control at (100, 50), the screen
    // point (110, 55) is tested as (10, 5).
    return UIHooks().HitTestSprite(sprite, GPoint(point.x - mRect.left, point.y - mRect.top));
}
