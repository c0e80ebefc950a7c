// The painter's part of a saved game.
#include "engine/display/mouse_painter.h"

#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <vector>

namespace {
void* CreatePainter() {
    return new GMousePainter;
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
    if (!s.IsSaving() && ok) {
        // A link can only be judged against the links of the painters below it, which may not
        // have been read yet: a valid stack saved top-down would look broken. The links are
        // judged together once the load has read every painter.
        p->mLoadedPrevious = previous;
        p->mLinkLoaded = true;
        if (GPersistLoader* loader = s.GetLoader())
            loader->RunAfterRead(&GMousePainter::JudgeLoadedLinks);
        else
            JudgeLoadedLinks(s);
    }
    ok = s.PersistSpriteHandle("mSprite", p->mSprite) && ok;
    ok = PersistSize(s, "mSize", p->mSize, p->mSize) && ok;
    ok = PersistBlitFx(s, "mBlitFx", p->mBlitFx, GBlitFx{}) && ok;
    PersistPoint(s, "mHotSpot", p->mHotSpot, GPoint()); // missing in old saves: (0, 0)
    return ok;
}

void GMousePainter::JudgeLoadedLinks(GPersistState& s) {
    GRuntimeClass* painters = G_RUNTIME_CLASS(GMousePainter);
    // In the order the painters were made, so that the same save always keeps the same links.
    std::vector<std::pair<int, GMousePainter*>> bySerial;
    for (const auto& [address, record] : painters->GetInstances()) {
        auto* p = static_cast<GMousePainter*>(const_cast<void*>(address));
        if (p->mLinkLoaded)
            bySerial.emplace_back(record.mSerial, p);
        p->mLinkLoaded = false;
    }
    std::sort(bySerial.begin(), bySerial.end());
    std::vector<GMousePainter*> kept;
    for (const auto& [serial, p] : bySerial)
        kept.push_back(p);
    const auto isKept = [&](const GMousePainter* p) {
        return std::find(kept.begin(), kept.end(), p) != kept.end();
    };
    const auto below = [&](const GMousePainter* p) {
        return isKept(p) ? p->mLoadedPrevious : p->mPrevious;
    };
    // Every stack ends at the default painter, the only one without a previous painter, and a
    // painter is never below itself: a ring's pops leave a freed painter current and its walks
    // never end; a stack cut short pops to no painter at all. A painter whose link would break
    // this keeps the place it was pushed to, and the others are judged again with it there.
    const auto breaks = [&](const GMousePainter* p) {
        const GMousePainter* link = p->mLoadedPrevious;
        if (p->mPrevious == nullptr || link == nullptr)
            return link != p->mPrevious;
        std::size_t steps = painters->GetInstanceCount() + 1;
        for (const GMousePainter* q = link; q != nullptr; q = below(q), --steps)
            if (q == p || steps == 0 || painters->FindInstance(q) == nullptr)
                return true;
        return false;
    };
    for (;;) {
        const auto broken = std::find_if(kept.begin(), kept.end(), breaks);
        if (broken == kept.end())
            break;
        s.Report(GPersistState::kBadFileFormat,
                 "GMousePainter: an \"oldPainter\" link that would break the painter stack is "
                 "refused");
        kept.erase(broken);
    }
    GMouse& mouse = GMouse::Instance();
    std::lock_guard<std::recursive_mutex> guard(mouse.mPaintLock);
    for (GMousePainter* p : kept) {
        std::lock_guard<std::recursive_mutex> own(p->mLock);
        p->mPrevious = p->mLoadedPrevious;
    }
}

bool GMousePainter::PersistStatic(GPersistState& s, int) {
    GMousePainter* current = GetCurrent();
    const bool ok = PersistPointer(s, "painter", current);
    if (!s.IsSaving()) {
        // A link read by a load that stopped part-way is no part of this one.
        for (const auto& [address, record] : G_RUNTIME_CLASS(GMousePainter)->GetInstances())
            static_cast<GMousePainter*>(const_cast<void*>(address))->mLinkLoaded = false;
        // A pointer that did not resolve keeps the running stack rather than leaving none.
        SetCurrent(current);
    }
    return ok;
}
