#include "app/ui/cursor_scopes.h"

#include "app/ui/cursor.h"
#include "app/ui/interface_mgr.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"

namespace {
// Main thread only, like the scopes themselves.
int gSuspendAutoWaitCount = 0;

// Read before its owners, which claim it.
constexpr int kForceShowOrder = GRuntimeClass::kDefaultOrder - 100;

void* MakeForceShowCursor() {
    return new ForceShowCursor(ForceShowCursor::LoadPath{});
}

// The loader frees only showers that never took effect (nobody claimed them, or the load
// failed): the pointer keeps the count it has.
void DestroyLoadedShower(void* object) {
    auto* shower = static_cast<ForceShowCursor*>(object);
    shower->SetOldShowCount(GMouse::Get().GetShowCount());
    delete shower;
}

// A shower in the save whose owner did not take it (a save whose owner kept no shower names
// it still) would be nobody's.
void DropUnclaimedShowers(GPersistState& state) {
    if (GPersistLoader* loader = state.GetLoader())
        loader->FreeUnclaimed(ForceShowCursor::sRuntimeClass);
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
                                             &DestroyLoadedShower);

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
    if (!s.IsSaving())
        if (GPersistLoader* loader = s.GetLoader())
            loader->RunAfterRead(&DropUnclaimedShowers);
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
