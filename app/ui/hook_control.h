#pragma once
// Sprite controls that put a replaceable control in front of their owner's behaviour: input,
// messages, hit tests and drawing go to the hooked control. The stacked form keeps a stack of
// hooks, the top one active; broadcast messages reach every hook of the stack.
#include "engine/core/parent_control.h"

#include <deque>

class HookControl : public SpriteControl {
    G_DECLARE_RUNTIME_CLASS()
    HookControl();
    explicit HookControl(const GRect& rect);
    explicit HookControl(LoadPath path);
    ~HookControl() override;

    void HandleMessage(const RefHolder<UIMessage>& message) override;

    bool OnLButtonDown(GPoint point) override;
    bool OnMButtonDown(GPoint point) override;
    bool OnRButtonDown(GPoint point) override;
    bool OnMouseOver(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    bool OnMButtonUp(GPoint point) override;
    bool OnRButtonUp(GPoint point) override;
    bool OnPollKeys() override;
    bool OnKeyDown(int key, int flags) override;
    bool OnKeyUp(int key, int flags) override;
    bool OnChar(int character, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    bool OnRightClick(GPoint point, int flags) override;
    bool OnMouseMove(GPoint point, GPoint movement, int flags) override;
    bool OnDragStart(GPoint point, GPoint pressPoint, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;

    void UnloadResources() override;
    Control* FindControlAt(GPoint point) override;
    bool ContainsPoint(GPoint point) override;
    void Invalidate() override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void MoveWithChildren(GPoint point) override;
    CursorSpec* GetCursorAt(GPoint point) override;
    ToolTipSpec* GetToolTipAt(GPoint point) override;

    void SetHook(Control* control, bool sync = true);
    void ClearHook();
    Control* GetHook() const { return mHook; }

    Control* mHook = nullptr;
};

class StackedHookControl : public HookControl {
    G_DECLARE_RUNTIME_CLASS()
    StackedHookControl();
    explicit StackedHookControl(const GRect& rect);
    explicit StackedHookControl(LoadPath path);
    ~StackedHookControl() override;

    void HandleMessage(const RefHolder<UIMessage>& message) override;

    void PushHook(Control* control);
    void PopHook();

    std::deque<Control*> mHookStack;
};
