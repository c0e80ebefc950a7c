#include "app/ui/cursor_scopes.h"

#include "app/ui/cursor.h"
#include "app/ui/interface_mgr.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"

namespace {
// Main thread only, like the scopes themselves.
int gSuspendAutoWaitCount = 0;

// Read before its owners, which claim it.
constexpr int kForceShowOrder = GRuntimeClass::kDefaultOrder - 100;

void* MakeForceShowCursor() {
    return new ForceShowCursor(ForceShowCursor::LoadPath{});
}
} // namespace

Cursor* GetGameCursor() {
    InterfaceMgr* ui = GetInterfaceMgr();
    return ui != nullptr ? ui->mCursor : nullptr;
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
    ThawEngineTime();
}

GRuntimeClass ForceShowCursor::sRuntimeClass("ForceShowCursor", 1, sizeof(ForceShowCursor),
                                             kForceShowOrder, &MakeForceShowCursor,
                                             &ForceShowCursor::PersistMembers, nullptr, 0, nullptr,
                                             &DeleteInstance<ForceShowCursor>);

ForceShowCursor::ForceShowCursor(LoadPath) {
    sRuntimeClass.AddInstance(this);
}

ForceShowCursor::ForceShowCursor() : mOldShowCount(GMouse::Get().GetShowCount()) {
    sRuntimeClass.AddInstance(this)->mKind = kInstanceGhost;
    GMouse::Get().SetCursorVisible(true);
}

ForceShowCursor::~ForceShowCursor() {
    sRuntimeClass.RemoveInstance(this);
    GMouse::Get().SetShowCount(mOldShowCount);
}

void ForceShowCursor::SetSaved(bool saved) {
    if (GInstanceRecord* record = sRuntimeClass.FindInstance(this))
        record->mKind = saved ? kInstanceDefault : kInstanceGhost;
}

std::unique_ptr<ForceShowCursor> ForceShowCursor::MakeSaved() {
    auto shower = std::make_unique<ForceShowCursor>();
    shower->SetSaved(true);
    return shower;
}

bool ForceShowCursor::PersistMembers(void* object, GPersistState& s, int) {
    auto* shower = static_cast<ForceShowCursor*>(object);
    return PersistInt(s, "mOldShowCount", shower->mOldShowCount, 0);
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
