// The painter's part of a saved game.
#include "engine/display/mouse_painter.h"

#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

namespace {
void* CreatePainter() {
    return new GMousePainter;
}

// Whether `painter` lies below `from` on a stack, `from` itself included. Only registered
// painters are followed, and no further than there are painters: a chain a save linked into a
// ring still ends.
bool IsAtOrBelow(const GMousePainter* painter, const GMousePainter* from) {
    GRuntimeClass* painters = G_RUNTIME_CLASS(GMousePainter);
    std::size_t steps = painters->GetInstanceCount() + 1;
    for (const GMousePainter* p = from;
         p != nullptr && painters->FindInstance(p) != nullptr && steps > 0;
         p = p->GetPrevious(), --steps)
        if (p == painter)
            return true;
    return false;
}
} // namespace

GRuntimeClass GMousePainter::sRuntimeClass("GMousePainter", 1, sizeof(GMousePainter), 50,
                                           &CreatePainter, &GMousePainter::PersistMembers,
                                           &GMousePainter::PersistStatic, 0, nullptr,
                                           &DeleteInstance<GMousePainter>);

bool GMousePainter::PersistMembers(void* object, GPersistState& s, int) {
    auto* p = static_cast<GMousePainter*>(object);
    std::lock_guard<std::recursive_mutex> guard(p->mLock);
    GMousePainter* previous = p->mPrevious;
    bool ok = PersistPointer(s, "oldPainter", previous);
    // Every stack ends at the default painter, the only one without a previous painter, and a
    // painter is never below itself: a ring's pops leave a freed painter current and its walks
    // never end; a stack cut short pops to no painter at all. A link that breaks this is refused
    // and the painter keeps the place it was pushed to.
    if (!s.IsSaving() && ok && previous != p->mPrevious) {
        if (previous != nullptr && p->mPrevious != nullptr && !IsAtOrBelow(p, previous)) {
            p->mPrevious = previous;
        } else {
            s.Report(GPersistState::kBadFileFormat,
                     "GMousePainter: an \"oldPainter\" link that would break the painter stack "
                     "is refused");
            ok = false;
        }
    }
    ok = s.PersistSpriteHandle("mSprite", p->mSprite) && ok;
    ok = PersistSize(s, "mSize", p->mSize, p->mSize) && ok;
    ok = PersistBlitFx(s, "mBlitFx", p->mBlitFx, GBlitFx{}) && ok;
    PersistPoint(s, "mHotSpot", p->mHotSpot, GPoint()); // missing in old saves: (0, 0)
    return ok;
}

bool GMousePainter::PersistStatic(GPersistState& s, int) {
    GMousePainter* current = GetCurrent();
    const bool ok = PersistPointer(s, "painter", current);
    // A pointer that did not resolve keeps the running stack rather than leaving none.
    if (!s.IsSaving())
        SetCurrent(current);
    return ok;
}
