/*
 * Passes what a sprite control receives to one other control, mHook, and falls back on its own
 * behaviour, or on "not handled", when there is none. SetHook and ClearHook change that pointer
 * and mark the picture and the hover state stale. The stacked form deactivates the old top and
 * activates the new one, and PushHook and PopHook keep mHook equal to the top of mHookStack, which
 * the inherited forwarding relies on. The pointers are plain and nothing here deletes a hook, so a
 * control must stay alive for as long as it is hooked.
 */
#include "app/ui/hook_control.h"

#include "engine/core/ui_hooks.h"

namespace {
GRuntimeClass* const kHookBases[] = {&SpriteControl::sRuntimeClass};
GRuntimeClass* const kStackedBases[] = {&HookControl::sRuntimeClass};
} // namespace

GRuntimeClass HookControl::sRuntimeClass("HookControl", 1, sizeof(HookControl),
                                         GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 1,
                                         kHookBases);
GRuntimeClass StackedHookControl::sRuntimeClass("StackedHookControl", 1, sizeof(StackedHookControl),
                                                GRuntimeClass::kDefaultOrder, nullptr, nullptr,
                                                nullptr, 1, kStackedBases);

HookControl::HookControl() {
    sRuntimeClass.AddInstance(this);
}
HookControl::HookControl(const GRect& rect) : SpriteControl(rect) {
    sRuntimeClass.AddInstance(this);
}
HookControl::HookControl(LoadPath path) : SpriteControl(path) {
    sRuntimeClass.AddInstance(this);
}
HookControl::~HookControl() {
    sRuntimeClass.RemoveInstance(this);
}

void HookControl::HandleMessage(const RefHolder<UIMessage>& message) {
    // The qualified call goes straight to BroadcastTarget's handler, past any override in the
    // classes between.
    BroadcastTarget::HandleMessage(message);
    if (mHook != nullptr)
        mHook->HandleMessage(message);
}

// Without a hook the result is false, so the caller can offer the input to the next handler.
#define TQ5_HOOK(Name, Params, Args)                                                               \
    bool HookControl::Name Params {                                                                \
        return mHook != nullptr && mHook->Name Args;                                               \
    }
TQ5_HOOK(OnLButtonDown, (GPoint p), (p))
TQ5_HOOK(OnMButtonDown, (GPoint p), (p))
TQ5_HOOK(OnRButtonDown, (GPoint p), (p))
TQ5_HOOK(OnMouseOver, (GPoint p), (p))
TQ5_HOOK(OnLButtonUp, (GPoint p), (p))
TQ5_HOOK(OnMButtonUp, (GPoint p), (p))
TQ5_HOOK(OnRButtonUp, (GPoint p), (p))
TQ5_HOOK(OnPollKeys, (), ())
TQ5_HOOK(OnKeyDown, (int k, int f), (k, f))
TQ5_HOOK(OnKeyUp, (int k, int f), (k, f))
TQ5_HOOK(OnChar, (int c, int f), (c, f))
TQ5_HOOK(OnClick, (GPoint p, int f), (p, f))
TQ5_HOOK(OnRightClick, (GPoint p, int f), (p, f))
TQ5_HOOK(OnMouseMove, (GPoint p, GPoint m, int f), (p, m, f))
TQ5_HOOK(OnDragStart, (GPoint p, GPoint q, int f), (p, q, f))
TQ5_HOOK(OnDrag, (GPoint p, GPoint m, int f), (p, m, f))
TQ5_HOOK(OnDragEnd, (GPoint p, int f), (p, f))
#undef TQ5_HOOK

void HookControl::UnloadResources() {
    if (mHook != nullptr)
        mHook->UnloadResources();
}

Control* HookControl::FindControlAt(GPoint point) {
    if (!ContainsPoint(point))
        return nullptr;
    // A hook that finds nothing at a point it contains leaves this control as the answer.
    Control* found = mHook != nullptr ? mHook->FindControlAt(point) : nullptr;
    return found != nullptr ? found : this;
}

bool HookControl::ContainsPoint(GPoint point) {
    // With a hook, its shape alone decides: a point inside this control's rectangle but outside
    // the hook is a miss, for the cursor and tool tip lookups below as well.
    return mHook != nullptr ? mHook->ContainsPoint(point) : ContainsPointPlain(point);
}

void HookControl::Invalidate() {
    if (mHook != nullptr)
        mHook->Invalidate();
    else
        InvalidatePlain();
}

void HookControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    // The control's own sprite goes first, so the hook is painted over it; an invisible control
    // hides its hook too.
    SpriteControl::Draw(target, clip);
    if (mHook != nullptr)
        mHook->Draw(target, clip);
}

void HookControl::MoveWithChildren(GPoint point) {
    // The offset must be taken before MoveTo changes mRect. Moving from (10, 20) to (15, 18)
    // shifts the hook by (5, -2).
    if (mHook != nullptr)
        mHook->MoveBy(point.x - mRect.left, point.y - mRect.top);
    MoveTo(point);
}

CursorSpec* HookControl::GetCursorAt(GPoint point) {
    if (!ContainsPoint(point))
        return nullptr;
    CursorSpec* hooked = mHook != nullptr ? mHook->GetCursorAt(point) : nullptr;
    return hooked != nullptr ? hooked : mCursor;
}

ToolTipSpec* HookControl::GetToolTipAt(GPoint point) {
    if (!ContainsPoint(point))
        return nullptr;
    ToolTipSpec* hooked = mHook != nullptr ? mHook->GetToolTipAt(point) : nullptr;
    return hooked != nullptr ? hooked : mToolTip.get();
}

void HookControl::SetHook(Control* control, bool sync) {
    if (control == mHook)
        return;
    // The new hook takes over this control's active state before it is installed. The outgoing
    // hook is not deactivated here; PushHook and PopHook do that themselves.
    if (sync && control != nullptr) {
        if (mIsActive)
            control->Activate();
        else
            control->Deactivate();
    }
    mHook = control;
    if (mHook != nullptr && mVisible && mHook->IsVisible()) {
        mHook->Invalidate();
        // What lies under the pointer can change here without the pointer moving.
        UIHooks().InvalidateHover(this);
    }
}

void HookControl::ClearHook() {
    // This has to run while mHook still points at the control whose area needs repainting.
    if (mHook != nullptr && mVisible && mHook->IsVisible()) {
        mHook->Invalidate();
        UIHooks().InvalidateHover(this);
    }
    mHook = nullptr;
}

StackedHookControl::StackedHookControl() {
    sRuntimeClass.AddInstance(this);
}
StackedHookControl::StackedHookControl(const GRect& rect) : HookControl(rect) {
    sRuntimeClass.AddInstance(this);
}
StackedHookControl::StackedHookControl(LoadPath path) : HookControl(path) {
    sRuntimeClass.AddInstance(this);
}
StackedHookControl::~StackedHookControl() {
    sRuntimeClass.RemoveInstance(this);
}

void StackedHookControl::HandleMessage(const RefHolder<UIMessage>& message) {
    // The top hook is left out because HookControl::HandleMessage delivers to it through mHook.
    // With A, B and C stacked, A and B are served here and C below.
    if (message && message->mId > kMsgLastLayerLocal && !mHookStack.empty()) {
        // Copied: a hook may push or pop while it handles the message.
        const std::deque<Control*> below(mHookStack.begin(), mHookStack.end() - 1);
        for (Control* hook : below)
            hook->HandleMessage(message);
    }
    HookControl::HandleMessage(message);
}

void StackedHookControl::PushHook(Control* control) {
    if (!mHookStack.empty())
        mHookStack.back()->Deactivate();
    SetHook(control, true);
    mHookStack.push_back(control);
    // SetHook returns early if the control is already the hook, as when it is pushed twice in a
    // row; this call then undoes the Deactivate above.
    if (mIsActive)
        control->Activate();
}

void StackedHookControl::PopHook() {
    if (mHookStack.empty())
        return;
    mHookStack.back()->Deactivate();
    mHookStack.pop_back();
    // With no hook left, input goes unhandled and hit tests use the control's own shape again.
    if (mHookStack.empty()) {
        ClearHook();
        return;
    }
    SetHook(mHookStack.back(), true);
    if (mIsActive)
        mHookStack.back()->Activate();
}
