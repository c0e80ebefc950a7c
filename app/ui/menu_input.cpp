// The menu's selection, sub-menus, commands, pointer and keys.
#include "app/ui/background_control.h"
#include "app/ui/menu.h"
#include "app/ui/ui_game_hooks.h"
#include "app/ui/ui_seams.h"
#include "engine/core/ventrix.h"

namespace {
enum : int {
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
};

bool Inside(const GRect& r, GPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

bool Menu::IsSubMenuOpen() const {
    const Menu* sub = GetSubMenu(mSelection);
    return sub != nullptr && sub->IsVisible();
}

void Menu::Select(int index, bool openSubMenu) {
    if (index < -1 || index >= GetItemCount())
        return;
    if (index == mSelection) {
        // The item stays selected after Escape or a key closed its drop-down: pointing at it
        // again opens the drop-down again, or a press-drag down it could never choose.
        if (openSubMenu && GetSubMenu(index) != nullptr && !IsSubMenuOpen())
            ToggleSubMenu(index, false);
        return;
    }
    if (IsSubMenuOpen())
        GetSubMenu(mSelection)->Close(false, true);
    InvalidateItem(mSelection);
    mSelection = index;
    InvalidateItem(mSelection);
    if (openSubMenu && GetSubMenu(index) != nullptr)
        ToggleSubMenu(index, false);
}

void Menu::ToggleSubMenu(int index, bool selectFirst) {
    Menu* sub = GetSubMenu(index);
    if (sub == nullptr)
        return;
    if (sub->IsVisible()) {
        sub->Close(false, true);
    } else {
        const GRect& full = mItems[static_cast<std::size_t>(index)].mFullRect;
        sub->MoveWithChildren(mSpec.mOrient == 0
                                  ? GPoint(mRect.left + full.left, mRect.top + full.bottom)
                                  : GPoint(mRect.left + full.right, mRect.top + full.top));
        sub->Show(true);
        if (selectFirst)
            sub->Select(sub->StepFrom(-1, 1), false);
    }
    Invalidate();
}

void Menu::Close(bool closeParents, bool fromChild) {
    if (mIsPopup || mPopupParent != nullptr) {
        // The selection and the pointer's last place go with the menu, so it opens again
        // without one and the first move over it selects.
        Select(-1, false);
        mLastMouseMove = GPoint(-1, -1);
        Show(false);
        if (closeParents && !fromChild && mPopupParent != nullptr)
            mPopupParent->Close(true, false);
    } else {
        Select(-1, false);
        ReleaseMouseCaptureOf(this);
        Invalidate();
    }
    if (IsSubMenuOpen())
        GetSubMenu(mSelection)->Close(false, true);
}

void Menu::ExecuteItem(int index) {
    if (index == -1)
        index = mSelection;
    if (index < 0 || index >= GetItemCount())
        return;
    // A copy: the command may change the items.
    const MenuItem item = mItems[static_cast<std::size_t>(index)];
    switch (item.mType) {
    case MenuItem::kNotify:
        if (item.mNotify.m_Target == 0)
            return;
        if (Ventrix* engine = GetEngine())
            engine->PostNotify(item.mNotify);
        Close(true, false);
        break;
    case MenuItem::kVexil:
        if (item.mVexil.empty())
            return;
        UIGame().RunScriptCommand(kScriptName, item.mVexil.c_str());
        Close(true, false);
        break;
    case MenuItem::kSubMenu:
        ToggleSubMenu(index, false);
        break;
    default:
        break;
    }
}

// ---- showing ----

void Menu::Show(bool show) {
    if (show) {
        if (mNeedsRecalc)
            Recalc();
        else
            KeepOnScreen();
    }
    ParentControl::Show(show);
    Resync();
}

void Menu::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    ParentControl::OnRectChanged(oldRect, newRect);
    if (mBackdrop != nullptr)
        mBackdrop->SetRect(newRect);
    Resync();
}

void Menu::OnActivate(int time) {
    ParentControl::OnActivate(time);
    Resync();
}

void Menu::OnDeactivate(int time) {
    Close(false, false);
    ParentControl::OnDeactivate(time);
}

void Menu::Resync() {
    ReleaseMouseCaptureOf(this);
    if (mVisible && mIsPopup && !IsSubMenuOpen())
        CaptureMouse(this);
    const GPoint pointer = CurrentMousePos();
    if (mVisible && Inside(mRect, pointer)) {
        mLastMouseMove = GPoint(-1, -1);
        HandleMouseAt(pointer, false);
    } else if (!IsSubMenuOpen()) {
        Select(-1, false);
    }
}

// ---- pointer ----

template <class Handler> bool Menu::OfferToSubMenus(Handler handler) {
    bool handled = false;
    mChildControls.ForEach([&](Control* c) {
        if (!handled && c != mBackdrop && c->IsVisible())
            if (auto* sub = dynamic_cast<Menu*>(c))
                handled = handler(*sub);
    });
    return handled;
}

void Menu::ExecuteItemAt(GPoint point) {
    if (const int item = ItemAt(point); item != -1) {
        const Menu* sub = GetSubMenu(item);
        if (sub == nullptr || !sub->IsVisible())
            ExecuteItem(item);
    }
}

bool Menu::HandleMouseAt(GPoint point, bool dragging) {
    if (!mVisible)
        return false;
    if (OfferToSubMenus([&](Menu& sub) { return sub.HandleMouseAt(point, dragging); }))
        return true;
    if (Inside(mRect, point)) {
        // A menu that did not hold the pointer (its open drop-down did) never saw it leave:
        // the pointer back on it, even on the point it left from, is a new arrival.
        if (point != mLastMouseMove || !HasMouseCapture(this)) {
            mLastMouseMove = point;
            if (!HasMouseCapture(this) && !IsSubMenuOpen())
                CaptureMouse(this);
            if (const int item = ItemAt(point); item != -1)
                Select(item, true);
        }
        return true;
    }
    // Out of the menu: coming back, even to the point it left from, is a new arrival.
    mLastMouseMove = GPoint(-1, -1);
    if (!IsSubMenuOpen())
        Select(-1, false);
    if (IsTopLevel() && !dragging)
        ReleaseMouseCaptureOf(this);
    return false;
}

bool Menu::InsideOpeners(GPoint point) const {
    for (const Menu* m = mPopupParent; m != nullptr; m = m->mPopupParent)
        if (m->mVisible && Inside(m->mRect, point))
            return true;
    return false;
}

bool Menu::HandlePress(GPoint point) {
    if (!mVisible)
        return false;
    if (OfferToSubMenus([&](Menu& sub) { return sub.HandlePress(point); }))
        return true;
    if (Inside(mRect, point)) {
        // A press on an item with a drop-down opens it, so that a drag from the press can go
        // down it even where the pointer came to the item without moving over it.
        if (const int item = ItemAt(point); item != -1 && GetSubMenu(item) != nullptr)
            Select(item, true);
        return true;
    }
    // A press on the menu that opened this one (the bar's own item, as a press-drag down the
    // drop-down begins) is no press outside the menus: it goes on to that menu, and the
    // drop-down stays open under the drag.
    if (InsideOpeners(point))
        return false;
    if (!IsTopLevel()) {
        Close(true, false);
        return true;
    }
    return false;
}

bool Menu::OnLButtonDown(GPoint point) {
    return HandlePress(point);
}

bool Menu::OnMButtonDown(GPoint point) {
    return HandlePress(point);
}

bool Menu::OnRButtonDown(GPoint point) {
    return HandlePress(point);
}

bool Menu::OnMouseOver(GPoint point) {
    if (!mVisible)
        return false;
    const bool children = ParentControl::OnMouseOver(point);
    return children || Inside(mRect, point);
}

bool Menu::OnLButtonUp(GPoint point) {
    if (!mVisible)
        return false;
    const bool children = ParentControl::OnLButtonUp(point);
    return children || Inside(mRect, point);
}

bool Menu::OnMouseMove(GPoint point, GPoint, int) {
    return HandleMouseAt(point, false);
}

bool Menu::OnDrag(GPoint point, GPoint, int) {
    return HandleMouseAt(point, true);
}

bool Menu::OnDragStart(GPoint point, GPoint pressPoint, int flags) {
    if (!mVisible)
        return false;
    if (ParentControl::OnDragStart(point, pressPoint, flags))
        return true;
    if (!Inside(mRect, point))
        return false;
    CaptureMouse(this);
    return true;
}

bool Menu::OnClick(GPoint point, int flags) {
    if (!mVisible)
        return false;
    if (OfferToSubMenus([&](Menu& sub) { return sub.OnClick(point, flags); }))
        return true;
    if (!Inside(mRect, point))
        return false;
    ExecuteItemAt(point);
    return true;
}

bool Menu::OnDragEnd(GPoint point, int flags) {
    if (!mVisible)
        return false;
    bool handled = OfferToSubMenus([&](Menu& sub) { return sub.OnDragEnd(point, flags); });
    if (!handled && Inside(mRect, point)) {
        ExecuteItemAt(point);
        handled = true;
    }
    if (IsTopLevel())
        ReleaseMouseCaptureOf(this);
    return handled;
}

// ---- keys ----

bool Menu::OnPollKeys() {
    if (!mVisible)
        return false;
    ParentControl::OnPollKeys();
    return true;
}

int Menu::StepFrom(int from, int direction) const {
    const int count = GetItemCount();
    if (count == 0)
        return -1;
    int at = from;
    for (int tries = 0; tries < count; ++tries) {
        at += direction;
        if (at < 0)
            at = count - 1;
        else if (at >= count)
            at = 0;
        if (mItems[static_cast<std::size_t>(at)].IsSelectable())
            return at;
    }
    return -1;
}

bool Menu::OnKeyDown(int key, int flags) {
    if (!mVisible)
        return false;
    if (ParentControl::OnKeyDown(key, flags))
        return true;
    const bool horiz = mSpec.mOrient == 0;
    const bool top = IsTopLevel();
    // A bar with nothing selected has nothing to run or drop: Enter and Escape go on to the
    // controls beside it (a note's line break, a screen's close) instead of vanishing here.
    if (top && mSelection == -1 && (key == kKeyEnter || key == kKeyEscape))
        return false;
    switch (key) {
    case kKeyEnter:
        ExecuteItem(-1);
        return true;
    case kKeyEscape:
        if (!top)
            Close(false, false);
        else
            Select(-1, false);
        return true;
    case kKeyHome:
    case kKeyEnd:
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
        break;
    default:
        return false;
    }
    if (top && mSelection == -1)
        return false;
    const bool along = (horiz && key == kKeyRight) || (!horiz && key == kKeyDown);
    const bool back = (horiz && key == kKeyLeft) || (!horiz && key == kKeyUp);
    const bool across = (horiz && key == kKeyDown) || (!horiz && key == kKeyRight);
    if (!horiz && key == kKeyLeft) {
        if (!IsSubMenuOpen())
            return false;
        GetSubMenu(mSelection)->Close(false, true);
        Invalidate();
        return true;
    }
    if (across) {
        if (GetSubMenu(mSelection) != nullptr && !IsSubMenuOpen())
            ToggleSubMenu(mSelection, true);
        return true;
    }
    if (top)
        return true;
    int target = -1;
    if (key == kKeyHome)
        target = StepFrom(-1, 1);
    else if (key == kKeyEnd)
        target = StepFrom(GetItemCount(), -1);
    else if (mSelection == -1 && (along || back))
        target = StepFrom(-1, 1);
    else if (along)
        target = StepFrom(mSelection, 1);
    else if (back)
        target = StepFrom(mSelection, -1);
    else
        return true;
    Select(target, false);
    return true;
}
