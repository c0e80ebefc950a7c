/*
 * Holds a scene's floor triggers, regions and camera positions and moves them to and from saves. A
 * point given to the trigger collection is tried on its triggers in stored order, and FireAt sends
 * a notification to the first that passes, whose Notify then asks the action host to start the
 * walk action. Regions and positions only answer lookups or carry data. Constructors add the
 * object to its class's instance list and destructors take it off again.
 */
#include "app/world/stage/triggers.h"

#include "app/actions/action_host.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"

#include <algorithm>

namespace {

constexpr int kVerbWalk = 333;

GRuntimeClass* const kTriggerBases[] = {G_RUNTIME_CLASS(GNotifyTarget)};
GRuntimeClass* const kPositionBases[] = {G_RUNTIME_CLASS(DevSubject)};

void* CreateTrigger() {
    return new Trigger(GNotifyTarget::LoadPath{});
}
void* CreateTriggerColl() {
    return new TriggerColl;
}
void* CreateRegionColl() {
    return new RegionColl;
}
void* CreatePosition() {
    return new Position;
}

// Float rectangles as elements of a persisted sequence.
struct RectElement {
    GFloatRect rect;
    bool Persist(GPersistState& s, const char* name) {
        return PersistFloatRect(s, name, rect, GFloatRect::kZero);
    }
};

} // namespace

// The count before the base list must match that array's length; the collections list no bases and
// pass 0 with null.
GRuntimeClass Trigger::sRuntimeClass("Trigger", 1, sizeof(Trigger), GRuntimeClass::kDefaultOrder,
                                     &CreateTrigger, &Trigger::PersistMembers, nullptr, 1,
                                     kTriggerBases, &DeleteInstance<Trigger>);
GRuntimeClass TriggerColl::sRuntimeClass("TriggerColl", 1, sizeof(TriggerColl),
                                         GRuntimeClass::kDefaultOrder, &CreateTriggerColl,
                                         &TriggerColl::PersistMembers, nullptr, 0, nullptr,
                                         &DeleteInstance<TriggerColl>);
GRuntimeClass RegionColl::sRuntimeClass("RegionColl", 1, sizeof(RegionColl),
                                        GRuntimeClass::kDefaultOrder, &CreateRegionColl,
                                        &RegionColl::PersistMembers, nullptr, 0, nullptr,
                                        &DeleteInstance<RegionColl>);
GRuntimeClass Position::sRuntimeClass("Position", 1, sizeof(Position), GRuntimeClass::kDefaultOrder,
                                      &CreatePosition, &Position::PersistMembers, nullptr, 1,
                                      kPositionBases, &DeleteInstance<Position>);

// ---- Trigger ----

Trigger::Trigger() {
    sRuntimeClass.AddInstance(this);
}

Trigger::Trigger(GNotifyTarget::LoadPath path) : GNotifyTarget(path) {
    sRuntimeClass.AddInstance(this);
}

Trigger::Trigger(int noun, const GFloatRect& rect, bool enabled)
    : mNoun(noun), mRects{rect}, mEnable(enabled) {
    sRuntimeClass.AddInstance(this);
}

Trigger::~Trigger() {
    sRuntimeClass.RemoveInstance(this);
}

// The rectangles act as a union, so an L-shaped area takes two of them, and a trigger without
// rectangles never passes.
bool Trigger::Test(const GVector3& point) const {
    if (!mEnable)
        return false;
    const bool inside = std::any_of(mRects.begin(), mRects.end(),
                                    [&](const GFloatRect& r) { return r.ContainsXZ(point); });
    // The host is asked last, and only for points inside, since this test may run for many
    // triggers.
    return inside && GetActionHost().HasValidCase(mNoun, kVerbWalk);
}

// A request arriving while the host cannot start an action is dropped, not queued. Neither the
// code nor mEnable is looked at here; FindAt has already tested the trigger.
void Trigger::Notify(int) {
    ActionHost& host = GetActionHost();
    if (host.CanStartAction())
        host.ExecuteAction(mNoun, kVerbWalk);
}

bool Trigger::PersistMembers(void* object, GPersistState& s, int) {
    auto* t = static_cast<Trigger*>(object);
    bool ok = s.PersistNounAsText("mNoun", t->mNoun, 0);
    std::vector<RectElement> rects;
    for (const GFloatRect& r : t->mRects)
        rects.push_back({r});
    // The call stands left of `&& ok` so that it runs even after an earlier member failed;
    // swapped, a failure would skip the members that follow.
    ok = PersistSequence(s, "mRects", rects) && ok;
    if (!s.IsSaving()) {
        t->mRects.clear();
        for (const RectElement& r : rects)
            t->mRects.push_back(r.rect);
    }
    ok = PersistBool(s, "mEnable", t->mEnable, false) && ok;
    return ok;
}

// ---- TriggerColl ----

TriggerColl::TriggerColl() {
    sRuntimeClass.AddInstance(this);
}

TriggerColl::~TriggerColl() {
    ReleaseOwnedPointers(mTriggers);
    sRuntimeClass.RemoveInstance(this);
}

// Ownership passes to the raw pointer list. Null is refused because the lookups dereference
// entries unchecked.
void TriggerColl::Add(std::unique_ptr<Trigger> trigger) {
    if (trigger)
        mTriggers.push_back(trigger.release());
}

// Where triggers overlap, the earlier one wins: with nouns 5 and 7 stored in that order over one
// spot, 5 is returned, but 7 if 5 is disabled or has no valid walk case.
Trigger* TriggerColl::FindAt(const GVector3& point) const {
    for (Trigger* t : mTriggers)
        if (t->Test(point))
            return t;
    return nullptr;
}

// A non-null result means that a trigger was notified, not that its action started.
Trigger* TriggerColl::FireAt(const GVector3& point) const {
    Trigger* t = FindAt(point);
    if (t != nullptr)
        GNotification(t, 1).Send();
    return t;
}

// Finds disabled triggers too, and the first one if several share the noun.
Trigger* TriggerColl::FindByNoun(int noun) const {
    for (Trigger* t : mTriggers)
        if (t->mNoun == noun)
            return t;
    return nullptr;
}

// Removes all triggers of the noun, not just the first. Deleting inside the predicate works
// because it is applied once per entry and the erase afterwards only moves pointers.
void TriggerColl::RemoveByNoun(int noun) {
    std::erase_if(mTriggers, [&](Trigger* t) {
        if (t->mNoun != noun)
            return false;
        delete t;
        return true;
    });
}

bool TriggerColl::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<TriggerColl*>(object);
    // Loading replaces the collection, so the triggers it owns are freed before the list is
    // refilled.
    if (!s.IsSaving()) {
        for (Trigger* t : c->mTriggers)
            delete t;
        c->mTriggers.clear();
    }
    bool autoDelete = true;
    const bool ok = PersistOwningSequence(s, "This", c->mTriggers, autoDelete);
    if (!s.IsSaving()) {
        GPersistLoader* loader = s.GetLoader();
        // Only entries the loader lets this collection claim are kept; without a loader none are.
        // Loaded entries A, null, B, C with B refused end as A, C, which keeps the list free of
        // nulls.
        for (Trigger*& t : c->mTriggers)
            if (t != nullptr && (loader == nullptr || !loader->Claim(t)))
                t = nullptr;
        std::erase(c->mTriggers, nullptr);
    }
    return ok;
}

// ---- RegionColl ----

RegionColl::RegionColl() {
    sRuntimeClass.AddInstance(this);
}

RegionColl::~RegionColl() {
    sRuntimeClass.RemoveInstance(this);
}

// Replacing keeps the first spelling of the name: adding "Door" and then "DOOR" leaves one region,
// "Door", with the second rectangle.
void RegionColl::Add(const std::string& name, const GFloatRect& rect) {
    mRegions.insert_or_assign(name, rect);
}

// The pointer leads into the map and survives later additions, but a load clears the map and ends
// it.
const GFloatRect* RegionColl::Find(const std::string& name) const {
    const auto it = mRegions.find(name);
    return it != mRegions.end() ? &it->second : nullptr;
}

bool RegionColl::Contains(const GVector3& point, const std::string& name) const {
    const GFloatRect* r = Find(name);
    return r != nullptr && r->ContainsXZ(point);
}

bool RegionColl::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<RegionColl*>(object);
    // The temporary map needs the same case-blind ordering as mRegions, or names could merge or
    // split while being copied across.
    std::map<std::string, RectElement, NoCaseLess> regions;
    for (const auto& [name, rect] : c->mRegions)
        regions[name] = {rect};
    const bool ok = PersistMap(s, "mRegions", regions);
    if (!s.IsSaving()) {
        c->mRegions.clear();
        for (const auto& [name, r] : regions)
            c->mRegions[name] = r.rect;
    }
    return ok;
}

// ---- Position ----

Position::Position() {
    sRuntimeClass.AddInstance(this);
}

Position::Position(const GVector3& point, float heading, const std::string& camera)
    : mPosition(point), mHeading(heading), mCamera(camera) {
    sRuntimeClass.AddInstance(this);
}

// The base is built afresh instead of copied, so the new object takes only point, heading and
// camera from the other.
Position::Position(const Position& other)
    : DevSubject(), mPosition(other.mPosition), mHeading(other.mHeading), mCamera(other.mCamera) {
    sRuntimeClass.AddInstance(this);
}

// The base part is left alone, and no registration is needed as this object was listed when
// constructed.
Position& Position::operator=(const Position& other) {
    mPosition = other.mPosition;
    mHeading = other.mHeading;
    mCamera = other.mCamera;
    return *this;
}

Position::~Position() {
    sRuntimeClass.RemoveInstance(this);
}

bool Position::PersistMembers(void* object, GPersistState& s, int) {
    auto* p = static_cast<Position*>(object);
    bool ok = PersistVector(s, "mPosition", p->mPosition, GVector3{});
    ok = PersistFloat(s, "mHeading", p->mHeading, 0.0f) && ok;
    ok = PersistString(s, "mCamera", p->mCamera, "") && ok;
    return ok;
}
