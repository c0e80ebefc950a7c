/*
 * Builds the console from an output line stacked over a command line, with an optional sprite
 * background, and keeps it placed on the screen. Layout reads the settings, creates or resizes the
 * lines at the origin and then moves the whole group to its offset; it runs at construction and
 * after a screen change. ShowConsole puts the console into the global layer and takes it out
 * again. Keys go to the children first and move the console only when none takes them, while mouse
 * events count as taken whatever the children answer.
 */
#include "app/screens/mini_console.h"

#include "app/screens/mini_console_settings.h"
#include "app/ui/background_control.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/game/app.h"
#include "engine/core/ventrix.h"

namespace {
GRuntimeClass* const kMiniConsoleBases[] = {&ParentControl::sRuntimeClass};

constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

// Uses the loading constructor, which runs no Layout: the new object has no lines until something
// fills mDisplay and mCommand.
void* MakeMiniConsole() {
    return new MiniConsole(BroadcastTarget::LoadPath{});
}

Layer* GlobalLayer() {
    App* app = GetApp();
    return app != nullptr && app->mInterfaceMgr != nullptr ? app->mInterfaceMgr->GetGlobalLayer()
                                                           : nullptr;
}

GRect Union(const GRect& a, const GRect& b) {
    return GRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}
} // namespace

GRuntimeClass MiniConsole::sRuntimeClass("MiniConsole", 1, sizeof(MiniConsole),
                                         GRuntimeClass::kDefaultOrder, &MakeMiniConsole,
                                         &MiniConsole::PersistMembers, nullptr, 1,
                                         kMiniConsoleBases, &DeleteInstance<MiniConsole>);

// The console starts laid out but hidden and outside the global layer; ShowConsole adds it.
MiniConsole::MiniConsole() {
    sRuntimeClass.AddInstance(this);
    Layout();
    Show(false);
}

MiniConsole::MiniConsole(LoadPath path) : ParentControl(path) {
    sRuntimeClass.AddInstance(this);
}

MiniConsole::~MiniConsole() {
    // A console deleted while shown leaves the global layer first.
    if (Layer* global = GlobalLayer(); global != nullptr && global->HasChild(this))
        global->RemoveChild(this);
    // ParentControl knows the children while the unique_ptrs own them, so each is taken out before
    // it is deleted.
    for (Control* child :
         {static_cast<Control*>(mBackground.get()), static_cast<Control*>(mCommand.get()),
          static_cast<Control*>(mDisplay.get())})
        if (child != nullptr)
            RemoveChild(child);
    mBackground.reset();
    // The command line points to the output line without owning it, so it goes first.
    mCommand.reset();
    mDisplay.reset();
    sRuntimeClass.RemoveInstance(this);
}

void MiniConsole::ShowConsole(bool show) {
    Layer* global = GlobalLayer();
    if (show) {
        // The check keeps a repeated call from adding the console twice.
        if (global != nullptr && !global->HasChild(this))
            global->AddChild(this, true);
        if (mDisplay != nullptr)
            mDisplay->ShowBuildInfo();
    }
    Show(show);
    if (!show) {
        if (global != nullptr && global->HasChild(this))
            global->RemoveChild(this);
        Deactivate();
    }
}

void MiniConsole::Layout() {
    const MiniConsoleSettings settings = ReadMiniConsoleSettings();
    const GRect screen = GetScreenRect();
    const int screenWidth = screen.right - screen.left;
    const int screenHeight = screen.bottom - screen.top;
    // The settings are percentages, multiplied before dividing so that the integer division does
    // not lose them: on an 800 x 600 screen a width of 50 gives 400, and offsets of 10 and 5 give
    // (80, 30).
    const int width = screenWidth * settings.consoleWidth / 100;
    mOffset = GPoint(screenWidth * settings.xOffset / 100, screenHeight * settings.yOffset / 100);

    // A later layout sets up the existing lines again instead of replacing them, which keeps the
    // history and the command line's pointer to the output line.
    if (mDisplay != nullptr) {
        mDisplay->Setup(width);
    } else {
        mDisplay = std::make_unique<MiniConsoleDisplay>(width);
        AddChildBack(mDisplay.get(), true);
        mDisplay->Show(true);
    }
    mDisplay->MoveInsideBorder(GPoint(0, 0));
    const GRect displayFrame = mDisplay->GetOuterRect();

    if (mCommand != nullptr) {
        mCommand->Setup(width);
    } else {
        mCommand = std::make_unique<MiniConsoleCommand>(mDisplay.get(), width);
        AddChildBack(mCommand.get(), true);
        mCommand->Show(true);
    }
    // The command line's outer frame starts where the output line's ends, so the borders touch
    // without overlapping.
    mCommand->MoveInsideBorder(GPoint(displayFrame.left, displayFrame.bottom));
    const GRect commandFrame = mCommand->GetOuterRect();

    SetRect(Union(displayFrame, commandFrame));
    CursorMgr* cursors = GetApp() != nullptr ? GetApp()->mCursorMgr : nullptr;
    SetCursor(cursors != nullptr ? cursors->GetCursorSpec(nullptr, true) : nullptr);
    SetToolTipText("");

    // The background is built from mRect, which was just set, so each layout drops the old one and
    // makes it anew.
    if (mBackground != nullptr) {
        RemoveChild(mBackground.get());
        mBackground.reset();
    }
    Ventrix* engine = GetEngine();
    if (!settings.background.empty() && !settings.transparent && engine != nullptr) {
        mBackground = std::make_unique<BackgroundControl>(mRect);
        mBackground->SetBackground(engine->LoadSprite(settings.background.c_str(), true, 0),
                                   GPoint(2, 2), 0, BackgroundControl::kAllTiles,
                                   BackgroundControl::kAllTiles);
        mBackground->mExtraRight = 2;
        mBackground->mExtraBottom = 2;
        mBackground->Recalc();
        AddChildBack(mBackground.get(), true);
        mBackground->Show(true);
    }
    // Everything above is placed with the console's corner at (0, 0). This shifts the frame and
    // its children together, so the background has to be added before it.
    MoveWithChildren(mOffset);
}

void MiniConsole::OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) {
    ParentControl::OnScreenChange(oldScreen, oldDesign, newDesign);
    // This also returns a console moved by Alt and an arrow key to its configured offset.
    Layout();
}

bool MiniConsole::OnKeyDown(int key, int flags) {
    if (DispatchAll([&](EventHandler* h) { return h->OnKeyDown(key, flags); }))
        return true;
    // The flags are the game's modifier state as the key arrived.
    if ((flags & (kButtonShift | kButtonCtrl | kButtonAlt)) != kButtonAlt)
        return false;
    const GRect screen = GetScreenRect();
    // Starting from the present corner lets an arrow change one axis and leave the other alone.
    GPoint to(mRect.left, mRect.top);
    switch (key) {
    case kKeyLeft:
        to.x = mOffset.x;
        break;
    case kKeyUp:
        to.y = mOffset.y;
        break;
    case kKeyRight:
        // Leaves the same gap on the right as mOffset leaves on the left: 800 - 80 - 400 = 320 for
        // a console 400 wide.
        to.x = screen.right - screen.left - mOffset.x - (mRect.right - mRect.left);
        break;
    case kKeyDown:
        to.y = screen.bottom - screen.top - mOffset.y - (mRect.bottom - mRect.top);
        break;
    default:
        return false;
    }
    MoveWithChildren(to);
    return true;
}

bool MiniConsole::OnPollKeys() {
    // The children's answer is dropped; polling counts as taken either way.
    DispatchAll([](EventHandler* h) { return h->OnPollKeys(); });
    return true;
}

// The console is the last receiver of a mouse event over it: the game below never sees it.
bool MiniConsole::OnLButtonDown(GPoint point) {
    ParentControl::OnLButtonDown(point);
    return true;
}
bool MiniConsole::OnMButtonDown(GPoint point) {
    ParentControl::OnMButtonDown(point);
    return true;
}
bool MiniConsole::OnRButtonDown(GPoint point) {
    ParentControl::OnRButtonDown(point);
    return true;
}
bool MiniConsole::OnMouseOver(GPoint point) {
    ParentControl::OnMouseOver(point);
    return true;
}
bool MiniConsole::OnLButtonUp(GPoint point) {
    ParentControl::OnLButtonUp(point);
    return true;
}
bool MiniConsole::OnMButtonUp(GPoint point) {
    ParentControl::OnMButtonUp(point);
    return true;
}
bool MiniConsole::OnRButtonUp(GPoint point) {
    ParentControl::OnRButtonUp(point);
    return true;
}
bool MiniConsole::OnClick(GPoint point, int flags) {
    ParentControl::OnClick(point, flags);
    return true;
}
bool MiniConsole::OnRightClick(GPoint point, int flags) {
    ParentControl::OnRightClick(point, flags);
    return true;
}
bool MiniConsole::OnMouseMove(GPoint point, GPoint movement, int flags) {
    ParentControl::OnMouseMove(point, movement, flags);
    return true;
}
bool MiniConsole::OnDragStart(GPoint point, GPoint pressPoint, int flags) {
    ParentControl::OnDragStart(point, pressPoint, flags);
    return true;
}
bool MiniConsole::OnDrag(GPoint point, GPoint movement, int flags) {
    ParentControl::OnDrag(point, movement, flags);
    return true;
}
bool MiniConsole::OnDragEnd(GPoint point, int flags) {
    ParentControl::OnDragEnd(point, flags);
    return true;
}
