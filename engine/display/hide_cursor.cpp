#include "engine/display/hide_cursor.h"

#include "engine/core/ventrix.h"
#include "engine/display/mouse_painter.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

int HideCursor::msHideCursorCount = 0;
bool HideCursor::msOldFading = false;

namespace {
GMousePainter* Painter() {
    return GMousePainter::GetCurrent();
}

void* CreateHider() {
    return new HideCursor(HideCursor::LoadPath{});
}
// Read before the owners: one that finds it has no use for the loaded hider deletes it at once,
// and a hider read after that would be missing from the load.
constexpr int kLoadOrder = GRuntimeClass::kDefaultOrder - 100;
} // namespace

GRuntimeClass HideCursor::sRuntimeClass("HideCursor", 1, sizeof(HideCursor), kLoadOrder,
                                        &CreateHider, &HideCursor::PersistMembers,
                                        &HideCursor::PersistStatics, 0, nullptr,
                                        &DeleteInstance<HideCursor>);

HideCursor::HideCursor(LoadPath) {
    // Made by a load for a hider that was saved: its owner holds it as before. The load's own
    // hider keeps the pointer hidden meanwhile, so only the count changes here.
    sRuntimeClass.AddInstance(this);
    ++msHideCursorCount;
}

HideCursor::HideCursor(bool saveOldPos) : mSaveOldPos(saveOldPos) {
    sRuntimeClass.AddInstance(this)->mKind = kInstanceGhost;
    GMouse& mouse = GMouse::Get();
    if (msHideCursorCount <= 0) {
        msHideCursorCount = 0;
        GMousePainter* painter = Painter();
        msOldFading = painter != nullptr && painter->IsFadingEnabled();
        if (painter != nullptr)
            painter->SetFadingEnabled(false);
        mouse.ShowCursor(false);
    }
    ++msHideCursorCount;
    mPos = mouse.GetMousePos();
}

HideCursor::~HideCursor() {
    sRuntimeClass.RemoveInstance(this);
    GMouse& mouse = GMouse::Get();
    if (mSaveOldPos) {
        mouse.SetMousePos(mPos);
    } else {
        mPos = mouse.GetMousePos();
        if (Ventrix* engine = GetEngine())
            engine->OnMouseMove(mPos);
    }
    if (--msHideCursorCount > 0)
        return;
    msHideCursorCount = 0;
    mouse.ShowCursor(true);
    if (GMousePainter* painter = Painter())
        painter->SetFadingEnabled(msOldFading);
}

void HideCursor::SetSaved(bool saved) {
    if (GInstanceRecord* record = sRuntimeClass.FindInstance(this))
        record->mKind = saved ? kInstanceDefault : kInstanceGhost;
}

bool HideCursor::PersistMembers(void* object, GPersistState& s, int) {
    auto* hider = static_cast<HideCursor*>(object);
    bool ok = PersistBool(s, "mSaveOldPos", hider->mSaveOldPos, false);
    ok = PersistPoint(s, "mPos", hider->mPos, GPoint()) && ok;
    return ok;
}

bool HideCursor::PersistStatics(GPersistState& s, int) {
    // The count is kept by the hiders alive: those the load made, those their owners made again
    // and the load's own. The saved one is written for the file's sake only; taking it would
    // leave the pointer hidden for hiders that are no more (or shown under live ones).
    int count = msHideCursorCount;
    bool ok = PersistInt(s, "msHideCursorCount", count, 0);
    // The fading the saved game had before its first hider; the last hider of the loaded game
    // gives it back.
    ok = PersistBool(s, "msOldFading", msOldFading, false) && ok;
    return ok;
}
