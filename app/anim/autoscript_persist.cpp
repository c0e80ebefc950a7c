// Autoscripts in saves. The nodes come from the script's file, so a save holds the file's name
// and where the script stands (nodes by their place in the file's node list) with what it has
// gathered since: registers, triggers, the pending timer, the animation it waits on and the
// notifications it holds. The notify-target part keeps the script's handle, so the animator's
// record of a playing animation wakes the loaded script at its end.
#include "app/anim/anim_actor.h"
#include "app/anim/autoscript.h"
#include "app/anim/autoscript_host.h"
#include "app/anim/autoscript_story.h"
#include "app/ui/control_persist.h"
#include "app/ui/layer.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

void* CreateAutoScript() {
    return new AutoScript(static_cast<AnimProp*>(nullptr));
}

void* CreateCleanupScript() {
    return new CleanupScript(nullptr, true);
}

GRuntimeClass* const kAutoScriptBases[] = {&CScript::sRuntimeClass};

// A node pointer as its place in the node list (-1 for none); a place the list does not
// have loads as none.
bool PersistNode(GPersistState& s, const char* name, AutoScript& script, ScrNode*& node) {
    int index = -1;
    if (s.IsSaving()) {
        const auto at =
            std::find_if(script.mNodes.begin(), script.mNodes.end(),
                         [&](const std::unique_ptr<ScrNode>& n) { return n.get() == node; });
        if (at != script.mNodes.end())
            index = static_cast<int>(at - script.mNodes.begin());
    }
    const bool ok = PersistInt(s, name, index, -1);
    if (s.IsSaving())
        return ok;
    node = nullptr;
    if (index < 0 || index >= static_cast<int>(script.mNodes.size()))
        return ok;
    // Only a node of the script's own list: an alternative of a ONEOF or an entry of the label
    // list leads out of it.
    ScrNode* wanted = script.mNodes[static_cast<std::size_t>(index)].get();
    ScrNode* at = script.mpHdr;
    for (std::size_t hops = 0; hops <= script.mNodes.size() && at != nullptr; ++hops) {
        if (at == wanted) {
            node = wanted;
            break;
        }
        at = at->mpNext;
        if (at == script.mpHdr)
            break;
    }
    return ok;
}

// An animation by its name, found again (and loaded) through the host.
bool PersistAnim(GPersistState& s, const char* name, render::GAnimationHandle& handle) {
    AutoScriptHost& host = GetAutoScriptHost();
    std::string text = s.IsSaving() && handle != 0 ? host.AnimationName(handle) : std::string();
    const bool ok = PersistString(s, name, text, "");
    if (!s.IsSaving())
        handle = text.empty() ? 0 : host.FindAnimation(text.c_str(), true);
    return ok;
}

// The position each CHOOSEWALK of the node list took last, in list order: the nodes are read
// again from the file, and a walk must not go back to where the last one went.
bool PersistChooseWalks(GPersistState& s, AutoScript& script) {
    std::vector<int> last;
    for (const auto& node : script.mNodes)
        if (node->mNodeType == kNodeChooseWalk)
            last.push_back(static_cast<ChooseWalkNode*>(node.get())->mLastIndex);
    const bool ok = PersistSequence(s, "mChooseWalkLast", last);
    if (s.IsSaving())
        return ok;
    std::size_t i = 0;
    for (const auto& node : script.mNodes) {
        if (node->mNodeType != kNodeChooseWalk || i >= last.size())
            continue;
        auto* walk = static_cast<ChooseWalkNode*>(node.get());
        const int index = last[i++];
        // A position the file no longer has is no last position.
        walk->mLastIndex =
            index >= 0 && index < static_cast<int>(walk->mlPositions.size()) ? index : -1;
    }
    return ok;
}

// A clean-up record as the group of its fields; flags by name, the end animation by name.
bool PersistCleanup(GPersistState& s, const char* name, CleanupRecord& r) {
    GPersistScope scope(s, name, GPersistScope::kGroup);
    bool ok = PersistVector(s, "mg3InterruptPos", r.mg3InterruptPos, GVector3());
    ok = PersistString(s, "msInterruptPos", r.msInterruptPos, "") && ok;
    ok = PersistAnim(s, "mhEndAnim", r.mhEndAnim) && ok;
    ok = PersistString(s, "msNewIdle", r.msNewIdle, "") && ok;
    AutoScriptStory& story = GetAutoScriptStory();
    for (auto [key, flag] :
         {std::pair{"msSetFlag", &r.msSetFlag}, std::pair{"msClearFlag", &r.msClearFlag}}) {
        std::string text = s.IsSaving() && *flag >= 0 ? story.FlagName(*flag) : std::string();
        ok = PersistString(s, key, text, "") && ok;
        if (!s.IsSaving() && !story.LookupFlag(text.c_str(), *flag))
            *flag = -1;
    }
    ok = PersistBool(s, "mbEndAtIPos", r.mbEndAtIPos, false) && ok;
    ok = PersistBool(s, "mbIPosExists", r.mbIPosExists, false) && ok;
    ok = PersistBool(s, "mbClearMood", r.mbClearMood, false) && ok;
    // Groups do not nest: the map's group carries the record's name.
    ok = PersistMap(s, (std::string(name) + "-mAnimMap").c_str(), r.mAnimMap) && ok;
    return ok;
}

// Puts what the script's own record holds in order, also when the save broke off part-way
// through it: what a damaged save or a changed file cannot make the script do is stand nowhere
// or wait on a target that is no label.
void MendNodes(AutoScript& a) {
    if (a.mpCurrent == nullptr)
        a.mpCurrent = a.mpHdr;
    for (ScrNode** target : {&a.mpNearTarget, &a.mpNotNearTarget, &a.mpViewTarget})
        if (*target != nullptr && (*target)->mNodeType != kNodeLabel)
            *target = nullptr;
    a.mRunning = std::clamp(a.mRunning, 0, 2);
}

// Puts the run in order once the base record (counter, status, clock) is read too: a script
// runs neither in a state it has no code for nor without its nodes.
void MendRun(AutoScript& a) {
    // A step only tells its first state from the rest.
    a.mState = std::clamp(a.mState, a.mInitState, 1);
    if (a.mbReadError) {
        a.mStatus = CScript::kStopped;
        a.mRunning = 0;
        a.mTgtTime = 0;
    }
    // A clean-up saved part-way goes on where it stood (its own record puts its run in order);
    // one the save does not hold (a damaged save) starts again at the script's next wake-up.
    if (a.mRunning == 2 && a.mCleanUpScr) {
        a.mCleanUpScr->mScript = &a;
    } else if (a.mRunning == 2) {
        a.mRunning = 1;
        a.mbDoCleanUp = true;
        a.mStatus = CScript::kRunning;
        a.mState = a.mInitState;
        a.WaitFor(1);
    }
}

// Saves before the base record was one of its own held the base's fields in the script's
// record, at these places.
constexpr int kOwnBaseAutoScript = 5;
// From this version a save keeps the position each CHOOSEWALK took last.
constexpr int kChooseWalksKept = 6;
constexpr int kOwnBaseCleanupScript = 2;

} // namespace

// Version 2: the counter, clock and notifications stand in the base record.
GRuntimeClass CleanupScript::sRuntimeClass("CleanupScript", kOwnBaseCleanupScript,
                                           sizeof(CleanupScript), GRuntimeClass::kDefaultOrder,
                                           &CreateCleanupScript, &CleanupScript::PersistMembers,
                                           nullptr, 1, kAutoScriptBases,
                                           &DeleteInstance<CleanupScript>);

bool CleanupScript::PersistMembers(void* object, GPersistState& s, int version) {
    auto* c = static_cast<CleanupScript*>(object);
    // The script it cleans up for claims it and links it back after the load.
    bool ok = PersistBool(s, "mIsNormal", c->mIsNormal, true);
    if (s.IsSaving() || version >= kOwnBaseCleanupScript)
        return ok;
    Layer* timeSource = nullptr;
    ok = PersistPointer(s, "mTimeSource", timeSource) && ok;
    ok = PersistInt(s, "mTgtTime", c->mTgtTime, 0) && ok;
    ok = c->PersistScrNotify(s) && ok;
    ok = PersistInt(s, "mStatus", c->mStatus, kStopped) && ok;
    ok = PersistInt(s, "mState", c->mState, c->mInitState) && ok;
    ok = c->mExtNotify.Persist(s, "mExtNotify") && ok;
    c->mExtNotify.mAutoSend = false;
    c->OnLoaded(timeSource);
    return ok;
}

// Version 4 keeps the clean-up records as they stand, changed by RESETIPOS at run time; a
// version 3 save takes them from the file. Version 5 leaves the counter, clock and
// notifications to the base record. Version 6 keeps the position each CHOOSEWALK took last.
GRuntimeClass AutoScript::sRuntimeClass("AutoScript", kChooseWalksKept, sizeof(AutoScript),
                                        GRuntimeClass::kDefaultOrder, &CreateAutoScript,
                                        &AutoScript::PersistMembers, nullptr, 1, kAutoScriptBases,
                                        &DeleteInstance<AutoScript>);

void AutoScript::OnLoaded(Layer* timeSource) {
    CScript::OnLoaded(timeSource);
    MendRun(*this);
}

bool AutoScript::PersistMembers(void* object, GPersistState& s, int version) {
    auto* a = static_cast<AutoScript*>(object);
    const bool loading = !s.IsSaving();
    bool restricted = a->mpActorParent == nullptr;
    bool ok = PersistString(s, "mFileName", a->mFileName, "");
    ok = PersistBool(s, "restricted", restricted, true) && ok;
    // An actor's script is read with the actor's nodes and acts on that actor again; a prop's
    // is given its prop by the prop.
    // The pointer goes by the actor's own class; the actor's AnimActor part starts where the
    // actor does, so the pointer read back is that part's.
    void* actor = a->mpActorParent != nullptr ? a->mpActorParent->GetActor() : nullptr;
    ok = s.PersistPointer("mpActorParent", actor, GetAutoScriptStory().ActorClass()) && ok;
    a->mpActorParent = static_cast<AnimActor*>(actor);
    if (loading) {
        if (a->mpActorParent != nullptr)
            a->mpParent = a->mpActorParent;
        restricted = a->mpActorParent == nullptr;
    }
    if (loading) {
        // The nodes are the file's: read it again, then put the script back where it stood.
        const std::string file = a->mFileName;
        a->Clear();
        if (!file.empty() && !a->Load(file.c_str(), restricted, false))
            a->mbReadError = true;
    }
    // A save of the old form holds the base's fields here; its load ends as the base record's
    // would. The mend runs also when the read breaks off.
    const bool ownBase = loading && version < kOwnBaseAutoScript;
    Layer* timeSource = nullptr;
    struct Mend {
        AutoScript* script;
        bool ownBase;
        Layer*& layer;
        ~Mend() {
            if (script == nullptr)
                return;
            MendNodes(*script);
            if (ownBase)
                script->OnLoaded(layer);
        }
    } mend{loading ? a : nullptr, ownBase, timeSource};
    if (ownBase) {
        ok = PersistPointer(s, "mTimeSource", timeSource) && ok;
        ok = PersistInt(s, "mTgtTime", a->mTgtTime, 0) && ok;
        ok = a->PersistScrNotify(s) && ok;
        ok = PersistInt(s, "mStatus", a->mStatus, kStopped) && ok;
        ok = PersistInt(s, "mState", a->mState, a->mInitState) && ok;
    }
    ok = PersistNode(s, "CurrentNode", *a, a->mpCurrent) && ok;
    ok = PersistNode(s, "mpPrevNodeToAffectModel", *a, a->mpPrevNodeToAffectModel) && ok;
    ok = PersistNode(s, "mpNearTarget", *a, a->mpNearTarget) && ok;
    ok = PersistNode(s, "mpNotNearTarget", *a, a->mpNotNearTarget) && ok;
    ok = PersistNode(s, "mpViewTarget", *a, a->mpViewTarget) && ok;
    for (int i = 0; i < kRegisterCount; ++i) {
        const std::string name = "miRegisters" + std::to_string(i);
        ok = PersistInt(s, name.c_str(), a->miRegisters[static_cast<std::size_t>(i)], 0) && ok;
    }
    ok = PersistAnim(s, "mhCurAnim", a->mhCurAnim) && ok;
    ok = PersistAnim(s, "mhPrevAnim", a->mhPrevAnim) && ok;
    ok = PersistAnim(s, "mhNextAnim", a->mhNextAnim) && ok;
    ok = PersistBool(s, "mStop", a->mStop, false) && ok;
    ok = PersistBool(s, "mFinishing", a->mFinishing, false) && ok;
    if (ownBase) {
        ok = a->mExtNotify.Persist(s, "mExtNotify") && ok;
        a->mExtNotify.mAutoSend = false;
    }
    ok = PersistInt(s, "mRunning", a->mRunning, 0) && ok;
    ok = PersistInt(s, "mCleanupState", a->mCleanupState, 0) && ok;
    if (!loading || version >= 4) {
        ok = PersistBool(s, "mbIsComplex", a->mbIsComplex, false) && ok;
        ok = PersistCleanup(s, "mstCleanup", a->mstCleanup) && ok;
        ok = PersistCleanup(s, "mstAltCleanup", a->mstAltCleanup) && ok;
    }
    ok = PersistBool(s, "mbPuppetCleanup", a->mbPuppetCleanup, false) && ok;
    if (!loading || version >= 4)
        ok = PersistBool(s, "mbAltCleanupExists", a->mbAltCleanupExists, false) && ok;
    ok = a->mCleanupNotify.Persist(s, "mCleanupNotify") && ok;
    ok = PersistBool(s, "mbDoCleanUp", a->mbDoCleanUp, false) && ok;
    ok = PersistOwned(s, "mCleanUpScr", a->mCleanUpScr) && ok;
    ok = PersistInt(s, "mCleanupLinks", a->mCleanupLinks, 0) && ok;
    a->mCleanupLinks = std::max(a->mCleanupLinks, 0);
    ok = PersistBool(s, "mbCheckNear", a->mbCheckNear, false) && ok;
    ok = PersistInt(s, "mNearNounTwo", a->mNearNounTwo, 0) && ok;
    ok = PersistBool(s, "mbCheckNotNear", a->mbCheckNotNear, false) && ok;
    ok = PersistInt(s, "mNotNearNounTwo", a->mNotNearNounTwo, 0) && ok;
    ok = PersistBool(s, "mbCheckView", a->mbCheckView, false) && ok;
    ok = PersistFloat(s, "mViewDistance", a->mViewDistance, 2147483648.0f) && ok;
    if (!loading || version >= kChooseWalksKept)
        ok = PersistChooseWalks(s, *a) && ok;
    return ok;
}
