/*
 * Forwards the controls' questions about pointer, capture and cursors to the interface manager,
 * the painter or the installed hooks, with a plain fallback where the manager or painter is
 * absent.
 */
#include "app/ui/ui_seams.h"

#include "app/ui/interface_mgr.h"
#include "app/ui/ui_game_hooks.h"
#include "engine/core/ui_hooks.h"
#include "engine/display/mouse_painter.h"

GPoint CurrentMousePos() {
    // A position still equal to kUnsetPoint means the manager has none to give, so the mouse
    // object is asked instead.
    if (InterfaceMgr* ui = GetInterfaceMgr(); ui != nullptr && ui->mLastMousePos != kUnsetPoint)
        return ui->mLastMousePos;
    return GMouse::Get().GetMousePos();
}

void CaptureMouse(Control* control) {
    if (InterfaceMgr* ui = GetInterfaceMgr())
        ui->SetMouseCapture(control);
}

void ReleaseMouseCaptureOf(Control* control) {
    if (InterfaceMgr* ui = GetInterfaceMgr())
        ui->ReleaseMouseCaptureOf(control);
}

bool HasMouseCapture(const Control* control) {
    InterfaceMgr* ui = GetInterfaceMgr();
    // Without the null test, a null control would compare equal to an empty capture.
    return ui != nullptr && control != nullptr && ui->GetMouseCapture() == control;
}

Control* GetMouseCaptureHolder() {
    InterfaceMgr* ui = GetInterfaceMgr();
    return ui != nullptr ? ui->GetMouseCapture() : nullptr;
}

CursorSpec* FindCursor(const char* name) {
    return UIHooks().FindCursorSpec(name);
}

GRect GetPointerRect() {
    GMousePainter* painter = GMousePainter::GetCurrent();
    const GPoint at = CurrentMousePos();
    return painter != nullptr ? painter->GetRect(at) : GRect(at, GSize());
}

GPoint GetPointerHotSpot() {
    GMousePainter* painter = GMousePainter::GetCurrent();
    if (painter == nullptr)
        return GPoint();
    // With the pointer placed at the origin, the picture's corner is the negated hot spot: a
    // corner at (-3, -5) gives (3, 5).
    const GRect r = painter->GetRect(GPoint());
    return GPoint(-r.left, -r.top);
}

bool GetMouseSmoothingEnabled() {
    return UIGame().IsMouseSmoothingEnabled();
}

void SetMouseSmoothingEnabled(bool enabled) {
    UIGame().EnableMouseSmoothing(enabled);
}

void SetMousePosition(GPoint point) {
    UIGame().SetMousePos(point);
}
