#pragma once
// An invisible control that swallows the mouse (and, when asked, the keys) and reports every
// release outside the control it ignores: how a pop-up learns the player clicked elsewhere.
#include "engine/core/control.h"

class GPersistState;

class GNotifyTarget;

class MouseTrap : public Control {
    G_DECLARE_RUNTIME_CLASS()
    // The code of the report: "MOUT".
    static constexpr int kReportCode = 0x4D4F5554;

    MouseTrap(GNotifyTarget* target, GPoint origin, GSize size, Control* ignore, bool trapKeys);
    explicit MouseTrap(LoadPath path);
    ~MouseTrap() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    bool OnLButtonDown(GPoint) override { return true; }
    bool OnMButtonDown(GPoint) override { return true; }
    bool OnRButtonDown(GPoint) override { return true; }
    bool OnMouseOver(GPoint) override { return true; }
    bool OnClick(GPoint, int) override { return true; }
    bool OnRightClick(GPoint, int) override { return true; }
    bool OnMouseMove(GPoint, GPoint, int) override { return true; }
    bool OnDragStart(GPoint, GPoint, int) override { return true; }
    bool OnDrag(GPoint, GPoint, int) override { return true; }
    bool OnDragEnd(GPoint, int) override { return true; }
    bool OnLButtonUp(GPoint point) override { return Release(point); }
    bool OnMButtonUp(GPoint point) override { return Release(point); }
    bool OnRButtonUp(GPoint point) override { return Release(point); }
    bool OnKeyDown(int key, int flags) override;
    bool OnPollKeys() override { return mTrapKeys != 0; }
    bool OnKeyUp(int, int) override { return mTrapKeys != 0; }
    bool OnChar(int, int) override { return mTrapKeys != 0; }
    void Invalidate() override {}
    void Draw(std::uint32_t, const GRegion*) override {}

    Control* mIgnore = nullptr;
    GNotifyTarget* mTarget = nullptr;
    int mTrapKeys = 0;

private:
    bool Release(GPoint point);
    void Report();
};
