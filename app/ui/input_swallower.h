#pragma once
// A hook control that takes every input it is offered: presses, releases, mouse-over, polls,
// keys, characters, clicks, moves and drags stop here after the hook has seen them. Full-screen
// controls that keep the player's input from the layer under them derive from it.
#include "app/ui/hook_control.h"

class InputSwallower : public HookControl {
    G_DECLARE_RUNTIME_CLASS()
    InputSwallower();
    explicit InputSwallower(LoadPath path);
    ~InputSwallower() override;

    bool OnLButtonDown(GPoint point) override;
    bool OnMButtonDown(GPoint point) override;
    bool OnRButtonDown(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    bool OnMButtonUp(GPoint point) override;
    bool OnRButtonUp(GPoint point) override;
    bool OnMouseOver(GPoint point) override;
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
};
