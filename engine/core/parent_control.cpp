/*
 * Holds a control's children, event handlers and broadcast targets, and passes messages, input,
 * drawing and hit tests on to them. Adding a target records it in mLinked and this control in the
 * target's mListedBy; the Remove methods undo one such pair, and the destructor uses mLinked to
 * clear what is left. Input runs from index 0 through the children and then the handlers until one
 * returns true, while drawing runs the other way, so the front child is both on top and first
 * asked.
 */
#include "engine/core/parent_control.h"

#include "engine/core/ui_hooks.h"

#include <algorithm>

namespace {
GRuntimeClass* const kParentControlBases[] = {&SpriteControl::sRuntimeClass};
} // namespace

GRuntimeClass ParentControl::sRuntimeClass("ParentControl", 1, sizeof(ParentControl),
                                           GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                           1, kParentControlBases);

ParentControl::ParentControl() {
    sRuntimeClass.AddInstance(this);
}

ParentControl::ParentControl(const GRect& rect) : SpriteControl(rect) {
    sRuntimeClass.AddInstance(this);
}

ParentControl::ParentControl(GPoint origin, std::uint32_t sprite) : SpriteControl(origin, sprite) {
    sRuntimeClass.AddInstance(this);
}

// The copy takes the base state and mSparseRects. The three lists and mLinked start empty, since
// the targets' back-links name the original and not the copy.
ParentControl::ParentControl(const ParentControl& other)
    : SpriteControl(other), mSparseRects(other.mSparseRects) {
    sRuntimeClass.AddInstance(this);
}

ParentControl::ParentControl(LoadPath path) : SpriteControl(path) {
    sRuntimeClass.AddInstance(this);
}

// Takes this control out of the back-links of whatever is still listed, so that no target is left
// pointing at a dead control. A target linked twice is met twice, and the second pass finds
// nothing to erase.
ParentControl::~ParentControl() {
    for (BroadcastTarget* target : mLinked) {
        auto& by = target->mListedBy;
        by.erase(std::remove(by.begin(), by.end(), this), by.end());
    }
    sRuntimeClass.RemoveInstance(this);
}

// ---- lists ----

void ParentControl::Link(BroadcastTarget* target) {
    mLinked.push_back(target);
    target->mListedBy.push_back(this);
}

// Undoes one listing: an object that is both child and broadcast target stays in mLinked once
// after leaving one of the lists. A target that isn't found, null included, returns before it is
// dereferenced.
void ParentControl::Unlink(BroadcastTarget* target) {
    auto mine = std::find(mLinked.begin(), mLinked.end(), target);
    if (mine == mLinked.end())
        return;
    mLinked.erase(mine);
    auto& by = target->mListedBy;
    auto theirs = std::find(by.begin(), by.end(), this);
    if (theirs != by.end())
        by.erase(theirs);
}

// Drops every repeat in mLinked, unlike Unlink, because one left there would be dereferenced by
// the destructor after the target is gone. The target's mListedBy is not touched here.
void ParentControl::ForgetTarget(BroadcastTarget* target) {
    mChildControls.Remove(target);
    mEventHandlers.Remove(target);
    mBroadcastTargets.Remove(target);
    mLinked.erase(std::remove(mLinked.begin(), mLinked.end(), target), mLinked.end());
}

// Called before the new listing is made, so Activate or Deactivate runs ahead of it. Without sync
// the target keeps the state it came with.
void ParentControl::Sync(BroadcastTarget* target, bool sync) {
    if (!sync)
        return;
    if (mIsActive)
        target->Activate();
    else
        target->Deactivate();
}

void ParentControl::AfterChildAdded(Control* child) {
    if (mVisible && child->IsVisible()) {
        child->Invalidate();
        UIHooks().InvalidateHover(this);
    }
}

void ParentControl::AddChild(Control* child, bool sync) {
    if (child == nullptr)
        return;
    Sync(child, sync);
    Link(child);
    mChildControls.LockedAddFront(child);
    AfterChildAdded(child);
}

void ParentControl::AddChildBack(Control* child, bool sync) {
    if (child == nullptr)
        return;
    Sync(child, sync);
    Link(child);
    mChildControls.LockedAddBack(child);
    AfterChildAdded(child);
}

// When existing is not a child here, the new child goes to the back instead.
void ParentControl::InsertChildAfter(Control* existing, Control* child, bool sync) {
    if (child == nullptr)
        return;
    Sync(child, sync);
    Link(child);
    if (mChildControls.IndexOf(existing) < 0)
        mChildControls.LockedAddBack(child);
    else
        mChildControls.LockedInsertAfter(existing, child);
    AfterChildAdded(child);
}

void ParentControl::InsertChildBefore(Control* existing, Control* child, bool sync) {
    if (child == nullptr)
        return;
    Sync(child, sync);
    Link(child);
    mChildControls.LockedInsertBefore(existing, child);
    AfterChildAdded(child);
}

void ParentControl::RemoveChild(Control* child) {
    if (child == nullptr)
        return;
    child->Invalidate();
    mChildControls.Remove(child);
    Unlink(child);
    if (mVisible && child->IsVisible()) {
        child->Invalidate();
        UIHooks().InvalidateHover(this);
    }
}

void ParentControl::AddEventHandler(EventHandler* handler, bool sync) {
    if (handler == nullptr)
        return;
    Sync(handler, sync);
    Link(handler);
    mEventHandlers.LockedAddFront(handler);
}

void ParentControl::AddEventHandlerBack(EventHandler* handler, bool sync) {
    if (handler == nullptr)
        return;
    Sync(handler, sync);
    Link(handler);
    mEventHandlers.LockedAddBack(handler);
}

void ParentControl::RemoveEventHandler(EventHandler* handler) {
    mEventHandlers.Remove(handler);
    Unlink(handler);
}

void ParentControl::AddBroadcastTarget(BroadcastTarget* target, bool sync) {
    if (target == nullptr)
        return;
    Sync(target, sync);
    Link(target);
    mBroadcastTargets.LockedAddFront(target);
}

void ParentControl::AddBroadcastTargetBack(BroadcastTarget* target, bool sync) {
    if (target == nullptr)
        return;
    Sync(target, sync);
    Link(target);
    mBroadcastTargets.LockedAddBack(target);
}

void ParentControl::RemoveBroadcastTarget(BroadcastTarget* target) {
    mBroadcastTargets.Remove(target);
    Unlink(target);
}

bool ParentControl::HasBroadcastTarget(const BroadcastTarget* target) const {
    return mBroadcastTargets.IndexOf(target) >= 0;
}

bool ParentControl::HasChild(const Control* child) const {
    return mChildControls.IndexOf(child) >= 0;
}

// Builds the union of the children that have a rectangle. For (10,10,20,20) and (15,5,40,18) it is
// (10,5,40,20). When no child qualifies, the control keeps its present rectangle.
void ParentControl::FitToChildren(bool visibleOnly) {
    bool any = false;
    GRect fit;
    mChildControls.ForEach([&](Control* child) {
        const GRect& r = child->GetRect();
        if (r == kUnsetRect || (visibleOnly && !child->IsVisible()))
            return;
        // The first rectangle is taken whole; otherwise the initial value of fit would enter the
        // union.
        if (!any) {
            fit = r;
            any = true;
            return;
        }
        fit = GRect(std::min(fit.left, r.left), std::min(fit.top, r.top),
                    std::max(fit.right, r.right), std::max(fit.bottom, r.bottom));
    });
    if (any)
        SetRect(fit);
}

// A pointer to a virtual member still picks the receiver's override. An object in two of the lists
// gets the message twice.
void ParentControl::ForEachTarget(const RefHolder<UIMessage>& message,
                                  void (BroadcastTarget::*operation)(const RefHolder<UIMessage>&)) {
    mChildControls.ForEach([&](Control* c) { (c->*operation)(message); });
    mEventHandlers.ForEach([&](EventHandler* h) { (h->*operation)(message); });
    mBroadcastTargets.ForEach([&](BroadcastTarget* t) { (t->*operation)(message); });
}

// ---- messages and input ----

void ParentControl::HandleMessage(const RefHolder<UIMessage>& message) {
    SpriteControl::HandleMessage(message);
    ForEachTarget(message, &BroadcastTarget::HandleMessage);
}

// Builds the handlers that take just a point. A child is asked only when both this control and the
// child contain the point, and the first true result ends the search.
#define TQ5_MOUSE(Name)                                                                            \
    bool ParentControl::Name(GPoint point) {                                                       \
        return DispatchMouse(point, [&](EventHandler* h) { return h->Name(point); });              \
    }
TQ5_MOUSE(OnLButtonDown)
TQ5_MOUSE(OnMButtonDown)
TQ5_MOUSE(OnRButtonDown)
TQ5_MOUSE(OnMouseOver)
TQ5_MOUSE(OnLButtonUp)
TQ5_MOUSE(OnMButtonUp)
TQ5_MOUSE(OnRButtonUp)
#undef TQ5_MOUSE

bool ParentControl::OnPollKeys() {
    // Key events carry no point, so children are offered them in list order whatever their place
    // or visibility.
    return DispatchAll([](EventHandler* h) { return h->OnPollKeys(); });
}
bool ParentControl::OnKeyDown(int key, int flags) {
    return DispatchAll([&](EventHandler* h) { return h->OnKeyDown(key, flags); });
}
bool ParentControl::OnKeyUp(int key, int flags) {
    return DispatchAll([&](EventHandler* h) { return h->OnKeyUp(key, flags); });
}
bool ParentControl::OnChar(int character, int flags) {
    return DispatchAll([&](EventHandler* h) { return h->OnChar(character, flags); });
}
bool ParentControl::OnClick(GPoint point, int flags) {
    return DispatchMouse(point, [&](EventHandler* h) { return h->OnClick(point, flags); });
}
bool ParentControl::OnRightClick(GPoint point, int flags) {
    return DispatchMouse(point, [&](EventHandler* h) { return h->OnRightClick(point, flags); });
}
bool ParentControl::OnDragEnd(GPoint point, int flags) {
    return DispatchMouse(point, [&](EventHandler* h) { return h->OnDragEnd(point, flags); });
}
bool ParentControl::OnMouseMove(GPoint point, GPoint movement, int flags) {
    return DispatchMouse(point,
                         [&](EventHandler* h) { return h->OnMouseMove(point, movement, flags); });
}
bool ParentControl::OnDragStart(GPoint point, GPoint press, int flags) {
    return DispatchMouse(point,
                         [&](EventHandler* h) { return h->OnDragStart(point, press, flags); });
}
bool ParentControl::OnDrag(GPoint point, GPoint movement, int flags) {
    return DispatchMouse(point, [&](EventHandler* h) { return h->OnDrag(point, movement, flags); });
}

// ---- area and drawing ----

void ParentControl::LoadResources() {
    SpriteControl::LoadResources();
    mChildControls.ForEach([](Control* c) { c->LoadResources(); });
}

void ParentControl::UnloadResources() {
    SpriteControl::UnloadResources();
    mChildControls.ForEach([](Control* c) { c->UnloadResources(); });
}

// A visible sparse control also counts its children's points, so a child outside the parent's own
// area can still get the mouse through DispatchMouse.
bool ParentControl::ContainsPoint(GPoint point) {
    if (ContainsPointPlain(point))
        return true;
    if (!mSparseRects || !mVisible)
        return false;
    bool inside = false;
    mChildControls.ForEach([&](Control* c) { inside = inside || c->ContainsPoint(point); });
    return inside;
}

// The first child to answer wins over later ones and over this control, and its answer may lie
// deeper in the tree. This control is the result when it contains the point and no child claims
// it.
Control* ParentControl::FindControlAt(GPoint point) {
    Control* candidate = ContainsPoint(point) ? this : nullptr;
    if (candidate == nullptr && !mSparseRects)
        return nullptr;
    Control* found = nullptr;
    mChildControls.ForEach([&](Control* c) {
        if (found == nullptr)
            found = c->FindControlAt(point);
    });
    return found != nullptr ? found : candidate;
}

void ParentControl::Invalidate() {
    InvalidatePlain();
    if (mSparseRects && mVisible)
        mChildControls.ForEach([](Control* c) { c->Invalidate(); });
}

void ParentControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    SpriteControl::Draw(target, clip);
    // Marks the loop as a walk, so what a child adds or removes while drawing waits until the end
    // and the indexes stay valid.
    DeferredPtrList::Walker walk(mChildControls);
    // Last to first, so that the child at index 0 is painted over the others.
    for (int i = mChildControls.GetCount() - 1; i >= 0; --i)
        if (Control* child = mChildControls.GetAt(i))
            child->Draw(target, clip);
}

void ParentControl::MoveWithChildren(GPoint point) {
    // The children go first because MoveChildrenTo measures the shift from mRect, which MoveTo is
    // about to change; in the other order the shift would come out as zero.
    MoveChildrenTo(point);
    MoveTo(point);
}

// Turns the shift into the point MoveChildrenTo expects, which subtracts the same corner again.
// With the corner at (100,50) and a shift of (5,-5) it passes (105,45). This control's own
// rectangle stays put.
void ParentControl::MoveChildrenBy(int dx, int dy) {
    if (dx == 0 && dy == 0)
        return;
    MoveChildrenTo(GPoint(mRect.left + dx, mRect.top + dy));
}

void ParentControl::MoveChildrenTo(GPoint point) {
    const int dx = point.x - mRect.left;
    const int dy = point.y - mRect.top;
    mChildControls.ForEach([&](Control* child) {
        // Kept so that a child can move without invalidating itself when this control is hidden or
        // has auto-invalidate off, and then get its own setting back.
        const bool keep = child->IsAutoInvalidate();
        if (!(mVisible && mAutoInvalidate))
            child->SetAutoInvalidate(false);
        child->MoveBy(dx, dy);
        child->SetAutoInvalidate(keep);
    });
}

// The search shared by cursors and tooltips: the first non-null answer from a visible child wins,
// and own is the fallback.
template <class T, class Ask>
static T* AskChildren(ParentControl& parent, GPoint point, T* own, Ask&& ask) {
    if (parent.ContainsPoint(point)) {
        T* found = nullptr;
        parent.mChildControls.ForEach([&](Control* c) {
            if (found == nullptr && c->IsVisible())
                found = ask(c);
        });
        if (found != nullptr)
            return found;
    }
    const GRect& r = parent.GetRect();
    // Right and bottom are exclusive: with left 0 and right 100, x 99 is in and x 100 is out. The
    // test keeps a sparse control from offering its own cursor or tooltip where a child reaches
    // beyond the control's rectangle.
    const bool inOwn =
        point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    return inOwn && parent.ContainsPoint(point) ? own : nullptr;
}

CursorSpec* ParentControl::GetCursorAt(GPoint point) {
    return AskChildren<CursorSpec>(*this, point, mCursor,
                                   [&](Control* c) { return c->GetCursorAt(point); });
}

ToolTipSpec* ParentControl::GetToolTipAt(GPoint point) {
    return AskChildren<ToolTipSpec>(*this, point, mToolTip.get(),
                                    [&](Control* c) { return c->GetToolTipAt(point); });
}
