#include "app/ui/cursor_scopes.h"

#include "app/ui/cursor.h"
#include "app/ui/interface_mgr.h"
#include "app/world/app.h"
#include "engine/core/ventrix.h"

namespace {
// Main thread only, like the scopes themselves.
int gSuspendAutoWaitCount = 0;
} // namespace

Cursor* GetGameCursor() {
    App* app = GetApp();
    return app != nullptr && app->mInterfaceMgr != nullptr ? app->mInterfaceMgr->mCursor : nullptr;
}

BusyScope::BusyScope() {
    if (Ventrix* engine = GetEngine())
        engine->FreezeTime();
    if (Cursor* cursor = GetGameCursor())
        cursor->BeginWait();
}

BusyScope::~BusyScope() {
    if (Cursor* cursor = GetGameCursor())
        cursor->EndWait();
    if (Ventrix* engine = GetEngine())
        engine->ThawTime();
}

ForceShowCursor::ForceShowCursor() : mOldShowCount(GMouse::Get().GetShowCount()) {
    GMouse::Get().SetCursorVisible(true);
}

ForceShowCursor::~ForceShowCursor() {
    GMouse::Get().SetShowCount(mOldShowCount);
}

SuspendAutoWait::SuspendAutoWait() {
    if (++gSuspendAutoWaitCount == 1)
        if (Cursor* cursor = GetGameCursor())
            cursor->EnableAutoWait(false);
}

SuspendAutoWait::~SuspendAutoWait() {
    if (--gSuspendAutoWaitCount == 0)
        if (Cursor* cursor = GetGameCursor())
            cursor->EnableAutoWait(true);
}
