/*
 * Runs an autoscript, the idle behaviour of an actor or prop, as a small interpreter over a
 * circular list of nodes. Each wake-up enters Step, which leaves the node in mpCurrent, lets the
 * triggers redirect it, runs instant nodes in a loop and starts one node that has to wait. Before
 * returning, a waiting node must arrange its own way back, by a timer or a notification, or the
 * script stalls. Randomness and registers steer the path, while mbDoCleanUp, tested at several
 * points in Step, hands the script over to its clean-up.
 */
#include "app/anim/autoscript.h"

#include "app/anim/anim_actor.h"
#include "app/anim/anim_world.h"
#include "app/anim/autoscript_host.h"
#include "engine/core/ventrix.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

namespace {
int Rand() {
    // Masking keeps the result within 0 to 32767 whatever the library's RAND_MAX, so the
    // percentages and picks taken with % are never negative.
    return std::rand() & 0x7FFF;
}
} // namespace

// Avoids naming the same position twice in a row. With 3 positions and mLastIndex 1, a random 7
// gives 7 % 3 = 1, a repeat, so it steps back to 0; a repeated 0 steps up to 1 instead.
const std::string& ChooseWalkNode::PickPosition(int random) {
    const int n = static_cast<int>(mlPositions.size());
    // A walk node without positions (a damaged file or save) names none.
    static const std::string kNone;
    if (n == 0)
        return kNone;
    int r = random % n;
    if (r == mLastIndex)
        r = r == 0 ? 1 : r - 1;
    // A list shorter than the reader allows (a damaged save) must still name a position.
    r = std::clamp(r, 0, n - 1);
    // Stored after the clamp, so it is the index really used. With one position a repeat gives 1,
    // which the clamp brings back to 0.
    mLastIndex = r;
    return mlPositions[r];
}

AutoScript::AutoScript(AnimProp* prop) : CScript(0, GNotification(), nullptr), mpParent(prop) {
    sRuntimeClass.AddInstance(this);
    Clear();
}

AutoScript::AutoScript(AnimActor* actor)
    : CScript(0, GNotification(), nullptr), mpParent(actor), mpActorParent(actor) {
    // An actor's scripts belong to its fidgets: until its owner says it saves the script
    // (SetSaved), a load could give it back to nobody.
    sRuntimeClass.AddInstance(this)->mKind = kInstanceGhost;
    Clear();
}

namespace {
// Every record of a script, its base parts' too: a save that left the script out marked them.
void SetSavedKind(CScript& script, GRuntimeClass& own, int kind) {
    // Records are looked up by class and address, and a base part may lie at another address than
    // the whole object, hence the casts.
    const std::pair<GRuntimeClass*, const void*> parts[] = {
        {&own, &script},
        {&CScript::sRuntimeClass, &script},
        {&GNotifyTarget::sRuntimeClass, static_cast<GNotifyTarget*>(&script)},
        {&BroadcastTarget::sRuntimeClass, static_cast<BroadcastTarget*>(&script)}};
    for (const auto& [cls, address] : parts)
        if (GInstanceRecord* record = cls->FindInstance(address))
            record->mKind = kind;
}
} // namespace

void AutoScript::SetSaved(bool saved) {
    const int kind = saved ? kInstanceDefault : kInstanceGhost;
    // Covers the script and a clean-up that exists now; one made later copies the ghost mark from
    // the script's record in its constructor.
    SetSavedKind(*this, sRuntimeClass, kind);
    if (mCleanUpScr)
        SetSavedKind(*mCleanUpScr, CleanupScript::sRuntimeClass, kind);
}

AutoScript::~AutoScript() {
    sRuntimeClass.RemoveInstance(this);
    // The clean-up keeps a raw pointer to this script, so it is destroyed first. The two sends
    // then release whoever still waits for the script or its clean-up.
    mCleanUpScr.reset();
    mExtNotify.Send();
    mCleanupNotify.Send();
}

// Destroying mNodes frees each node of the script, so the raw pointers into it (header, current,
// labels, trigger targets) have to be reset here together.
void AutoScript::Clear() {
    mNodes.clear();
    mpHdr = Keep(std::make_unique<HdrNode>());
    // An empty list is a header linked to itself. Being circular, the list has no null end:
    // arriving back at the header means the script is over.
    mpHdr->mpNext = mpHdr->mpPrev = mpHdr;
    mpCurrent = mpHdr;
    mpLabelList = nullptr;
    mpPrevNodeToAffectModel = nullptr;
    miRegisters.fill(0);
    mRegisterLetters.clear();
    mbReadError = mStop = mFinishing = mbIsComplex = false;
    mbPuppetCleanup = mbAltCleanupExists = mbDoCleanUp = false;
    mhCurAnim = mhPrevAnim = mhNextAnim = 0;
    mRunning = mCleanupState = 0;
    mstCleanup = CleanupRecord();
    mstAltCleanup = CleanupRecord();
    mNearMap.clear();
    mNotNearMap.clear();
    mViewMap.clear();
    mpNearTarget = mpNotNearTarget = mpViewTarget = nullptr;
    mbCheckNear = mbCheckNotNear = mbCheckView = false;
    mNearNounTwo = mNotNearNounTwo = 0;
    mViewDistance = 2147483648.0f;
}

// Inserts before the header, which is the tail of the circle. The node must already be owned
// through Keep, since the links own nothing.
void AutoScript::Link(ScrNode* node) {
    node->mpNext = mpHdr;
    mpHdr->mpPrev->mpNext = node;
    mpHdr->mpPrev = node;
}

int AutoScript::FindRegister(char letter) const {
    const std::size_t at = mRegisterLetters.find(letter);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Ignores case, and the first matching entry wins. The label list ends in null, unlike the
// circular node list.
LabelNode* AutoScript::FindLabel(const std::string& name) const {
    for (ListNode* entry = mpLabelList; entry != nullptr;
         entry = static_cast<ListNode*>(entry->mpNext))
        if (entry->mpNode != nullptr &&
            strcasecmp(entry->mpNode->msLabel.c_str(), name.c_str()) == 0)
            return entry->mpNode;
    return nullptr;
}

const CleanupRecord& AutoScript::RecordInUse() const {
    return mbPuppetCleanup && mbAltCleanupExists ? mstAltCleanup : mstCleanup;
}

CleanupRecord& AutoScript::RecordInUse() {
    // The alternative record counts only when a puppet clean-up was asked for and the file
    // supplied one; otherwise the normal record serves both.
    return mbPuppetCleanup && mbAltCleanupExists ? mstAltCleanup : mstCleanup;
}

void AutoScript::Start() {
    // Step moves to mpCurrent->mpNext before it runs anything, so standing on the header makes the
    // first real node the next one.
    mpCurrent = mpHdr;
    mStop = mFinishing = false;
    miRegisters.fill(0);
    mRunning = 1;
    CScript::Start();
}

// mpCurrent and the registers stay as they are, so unlike Start, a later Resume does not begin the
// list again.
void AutoScript::Suspend() {
    mFinishing = false;
    mStop = true;
    if (mhCurAnim != 0) {
        GetAutoScriptHost().StopAnimation(mhCurAnim);
        mhCurAnim = 0;
    }
    CScript::Pause();
}

void AutoScript::Resume() {
    mStop = mFinishing = false;
    CScript::Resume();
}

ScrNode* AutoScript::Jump(const std::string& label, LabelNode* target) {
    if (target == nullptr)
        target = FindLabel(label);
    // A label the file does not define ends the list.
    return target != nullptr ? static_cast<ScrNode*>(target) : mpHdr;
}

void AutoScript::PlayOrSkip(AnimNode& node) {
    // The roll is 0 to 99: with mRandFreq 30, rolls 0 to 29 play and 30 to 99 skip, so 100 always
    // plays and 0 never does.
    if (Rand() % 100 >= node.mRandFreq) {
        if (node.mReg >= 0)
            miRegisters[node.mReg] = 0;
        WakeAfter(1);
        return;
    }
    // Set before the animation is looked up, so 1 tells a later IF node that the roll passed, not
    // that something was played.
    if (node.mReg >= 0)
        miRegisters[node.mReg] = 1;
    AutoScriptHost& host = GetAutoScriptHost();
    if (!host.HasAnimation(node.mhAnim)) {
        // Nothing will send mScrNotify when no animation starts, so a timer has to bring the
        // script back.
        WakeAfter(1);
        return;
    }
    mhCurAnim = node.mhAnim;
    host.StartAnimation(node.mhAnim, mScrNotify, node.mbAllowMove);
}

// An actor's walker position is preferred; only a noun without an actor is looked up through the
// host.
bool AutoScript::NounPosition(int noun, bool second, const std::string&, GVector3& out) {
    AutoScriptHost& host = GetAutoScriptHost();
    if (AnimActor* actor = host.FindActorByNoun(noun)) {
        out = actor->GetWalkerPosition();
        return true;
    }
    // The second noun of a trigger may be a piece of the scene itself.
    return second ? host.FindNounPositionWithScene(noun, out) : host.FindNounPosition(noun, out);
}

// Three answers: null when the trigger has not fired, the header when a position could not be
// found, or the label to jump to. Only the first map entry is tested.
ScrNode* AutoScript::TestTrigger(const TriggerMap& map, int nounTwo, bool nearer, bool& armed) {
    // Answers the label node to go to; the map's own entry when nothing changes is signalled
    // by returning the header (kept as "no change" by the caller).
    if (map.empty())
        return nullptr;
    const auto& [name, entry] = *map.begin();
    int noun = 0;
    GVector3 first, second;
    if (!GetAutoScriptHost().LookupNoun(name.c_str(), noun) ||
        !NounPosition(noun, false, name, first))
        return mpHdr;
    if (nounTwo != 0) {
        if (!NounPosition(nounTwo, true, std::string(), second))
            return mpHdr;
    } else if (mpActorParent != nullptr) {
        // Without a second noun the distance is measured from the script's own actor; a prop's
        // script has none and cannot be tested.
        second = mpActorParent->GetWalkerPosition();
    } else {
        return mpHdr;
    }
    const float distance = (first - second).Length();
    // With a limit of 50, a distance of 40 fires the near trigger and 60 the not-near one; exactly
    // 50 fires neither. Firing disarms the trigger, so it does not jump again at each wake-up.
    if (nearer ? distance < entry.first : distance > entry.first) {
        armed = false;
        return FindLabel(entry.second);
    }
    return nullptr;
}

// Needs an actor that can face the noun, so it never fires for a prop. Like the distance triggers
// it disarms itself on firing.
ScrNode* AutoScript::TestView() {
    if (mViewMap.empty())
        return nullptr;
    const auto& [name, entry] = *mViewMap.begin();
    int noun = 0;
    if (!GetAutoScriptHost().LookupNoun(name.c_str(), noun))
        return mpHdr;
    if (mpActorParent != nullptr && mpActorParent->IsFacing(noun, entry.first, mViewDistance)) {
        mbCheckView = false;
        return FindLabel(entry.second);
    }
    return nullptr;
}

// Tests run in the order view, near, not-near, and each hit overwrites next, so the last one wins
// when several fire at once. They run once per wake-up, not between instant nodes.
ScrNode* AutoScript::RunTriggers(ScrNode* next) {
    auto take = [&](ScrNode* result, ScrNode*& target) {
        // The header keeps a target already pending; null clears it. A target is used up as soon
        // as it is taken.
        if (result != mpHdr)
            target = result;
        if (target != nullptr) {
            next = target;
            target = nullptr;
        }
    };
    if (mbCheckView)
        take(TestView(), mpViewTarget);
    if (mbCheckNear)
        take(TestTrigger(mNearMap, mNearNounTwo, true, mbCheckNear), mpNearTarget);
    if (mbCheckNotNear)
        take(TestTrigger(mNotNearMap, mNotNearNounTwo, false, mbCheckNotNear), mpNotNearTarget);
    return next;
}

int AutoScript::Step(int state) {
    AnimActor* actor = mpActorParent;
    // An actor that cannot be seen runs no nodes: the script is cancelled and the actor is held.
    if (actor != nullptr && !actor->IsModelVisible()) {
        Cancel(GNotification());
        actor->SetState(AnimActor::kStateHeld);
        return 2;
    }
    // Only state 0 runs nodes. Stop stores 0 in mState so that the next wake-up arrives with a
    // later state and finishes here.
    if (state != 0) {
        if (mFinishing)
            Finish();
        return 2;
    }
    // Checked before moving on, so that CleanupStep still finds mpCurrent on the NEWIDLE node and
    // starts from the node that acted before it.
    if (mpCurrent->mNodeType == kNodeNewIdle && mbDoCleanUp) {
        StartCleanupScript();
        return 3;
    }
    ScrNode* n = mpCurrent->mpNext;
    // Replaced only by a real animation, so a wait in between does not lose it; the clean-up's
    // animation chain begins from this handle.
    if (mhCurAnim != 0)
        mhPrevAnim = mhCurAnim;
    mhCurAnim = 0;
    mpCurrent = n;
    n = RunTriggers(n);

    // The actor when its face is active as the script wakes: this wake-up's face nodes use it.
    AnimActor* faced = actor != nullptr && actor->HasActiveFace() ? actor : nullptr;
    for (int count = 0;; ++count) {
        if (count == kInstantNodeLimit) {
            // A loop without a waiting node must not hold the game: go on a millisecond later.
            if (Ventrix* engine = GetEngine())
                engine->Log("%s: %d instructions without a wait", mFileName.c_str(),
                            kInstantNodeLimit);
            mpCurrent = n;
            mState = -1;
            WakeAfter(1);
            return 2;
        }
        // The loop goes on while next is set. A null, from the default case, stops it with n on
        // the node to wait for, or on the header.
        ScrNode* next = n->mpNext;
        switch (n->mNodeType) {
        case kNodeClearMood:
            if (actor != nullptr)
                actor->ClearMood();
            break;
        case kNodeExpression:
            if (faced != nullptr)
                faced->FacePlayExpression(static_cast<ExpressionNode*>(n)->mExpression.c_str());
            break;
        case kNodeGlance:
            if (faced != nullptr) {
                auto* g = static_cast<GlanceNode*>(n);
                // An unused mX selects the glance given by mL and mR; otherwise the same point is
                // passed as both ends.
                if (g->mX == kGlanceUnused)
                    faced->FaceGlance(g->mL, g->mR, g->mDuration, 1);
                else
                    faced->FaceGlance(GPoint{g->mX, g->mY}, GPoint{g->mX, g->mY}, g->mDuration, 1);
            }
            break;
        case kNodeGoto: {
            auto* g = static_cast<GotoNode*>(n);
            next = Jump(g->msLabel, g->mpTarget);
            break;
        }
        case kNodeIf: {
            auto* i = static_cast<IfNode*>(n);
            const int value = miRegisters[i->mReg];
            // mCmp 0 tests for greater, 1 for equal, and any other value for less.
            const bool holds = i->mCmp == 0   ? value > i->mVal
                               : i->mCmp == 1 ? value == i->mVal
                                              : value < i->mVal;
            if (holds)
                next = Jump(i->msLabel, i->mpTarget);
            break;
        }
        case kNodeLabel:
            break;
        case kNodeLocation:
            if (actor != nullptr)
                GetAutoScriptHost().SetActorLocation(actor->mNoun,
                                                     static_cast<LocationNode*>(n)->mLocation);
            break;
        case kNodeLookAt:
            if (actor != nullptr) {
                auto* l = static_cast<LookAtNode*>(n);
                GetAnimWorld().LookitNoun(*actor->GetActor(), l->mNoun.c_str(),
                                          l->mLookSpec.c_str(), l->mDuration);
            }
            break;
        case kNodeLoop:
            // Goes back to the first node within the same wake-up; the registers keep their
            // values, which Start would clear.
            next = mpHdr->mpNext;
            break;
        case kNodeNewIdle:
            if (actor != nullptr)
                actor->RequestNewIdle(static_cast<NewIdleNode*>(n)->msPos.c_str());
            // Waits while standing on this node, so a clean-up requested meanwhile is caught at
            // the top of Step.
            mState = -1;
            mpCurrent = n;
            WakeAfter(1);
            return 2;
        case kNodeResetIPOS:
            // A named position takes precedence over the record's point when the actor is walked
            // back.
            RecordInUse().msInterruptPos = static_cast<ResetIPOSNode*>(n)->msPos;
            break;
        case kNodeSetMood:
            if (faced != nullptr)
                faced->FaceSetMood(static_cast<SetMoodNode*>(n)->mMood.c_str());
            break;
        case kNodeStopLookAt:
            if (actor != nullptr)
                actor->StopLookAt();
            break;
        case kNodeTurnHead:
            if (actor != nullptr) {
                auto* t = static_cast<TurnHeadNode*>(n);
                actor->TurnHead(t->mX, t->mY, t->mDurationMS);
            }
            break;
        case kNodeDec:
            --miRegisters[static_cast<MathNode*>(n)->mReg];
            break;
        case kNodeInc:
            ++miRegisters[static_cast<MathNode*>(n)->mReg];
            break;
        case kNodeSet:
            miRegisters[static_cast<MathNode*>(n)->mReg] = static_cast<MathNode*>(n)->mVal;
            break;
        default:
            next = nullptr;
            break;
        }
        if (next == nullptr)
            break;
        n = next;
    }

    mpCurrent = n;
    if (n == mpHdr) {
        // Finish zeroes mRunning before it calls Cancel, so a complex script that merely ran to
        // its end does not begin a clean-up there.
        Finish();
        // A clean-up asked for while the last node ran still walks the actor back and tells
        // its waiter: the end of the list does not take its place.
        if (mbDoCleanUp) {
            StartCleanupScript();
            return 3;
        }
        // The fidget has ended with its list: a fidget asked for meanwhile takes over now. The
        // script has ended either way; the switch may start it again, and it then runs anew.
        if (actor != nullptr)
            actor->WantsFidgetSwitch();
        return 3;
    }
    // The node just reached is not started, but mpCurrent already stands on it, and its type helps
    // CleanupStep choose where to begin.
    if (mbDoCleanUp) {
        StartCleanupScript();
        return 3;
    }
    if (actor != nullptr)
        mStop = actor->WantsFidgetSwitch();
    if (mStop) {
        // With 0 instead of -1 the next wake-up is not state 0, so no further node runs while the
        // fidget switch is pending.
        mState = 0;
        WakeAfter(1);
        return 3;
    }
    // Makes the next wake-up arrive as state 0, ready for the following node.
    mState = -1;
    // Only waiting nodes get this far, so instant nodes never replace the one the clean-up looks
    // back to.
    mpPrevNodeToAffectModel = n;
    switch (n->mNodeType) {
    case kNodeAnim:
        PlayOrSkip(*static_cast<AnimNode*>(n));
        return 2;
    case kNodeOneOf: {
        auto* set = static_cast<OneOfNode*>(n);
        AnimNode* pick = set->mpNodeList;
        // With 3 alternatives, a random 32 gives 32 % 3 = 2 steps and picks the third. The pick's
        // own mRandFreq is still rolled in PlayOrSkip.
        if (set->mNumNodes > 0)
            for (int k = Rand() % set->mNumNodes; k > 0 && pick != nullptr; --k)
                pick = static_cast<AnimNode*>(pick->mpNext);
        if (pick != nullptr)
            PlayOrSkip(*pick);
        else
            WakeAfter(1);
        return 2;
    }
    case kNodeWait: {
        auto* wait = static_cast<WaitNode*>(n);
        if (Rand() % 100 >= wait->mRandFreq) {
            WakeAfter(1);
            return 2;
        }
        mhCurAnim = 0;
        long long seconds = wait->mTimerMin;
        // mTimerMax is a spread, not an upper limit: a minimum of 5 with 10 here waits 5 to 14
        // seconds.
        if (wait->mTimerMax != 0)
            seconds += Rand() % wait->mTimerMax;
        // The cast keeps the low 16 bits, so at most 65535 seconds can be asked for.
        WaitForSeconds(static_cast<std::uint16_t>(seconds));
        return 2;
    }
    case kNodeWalkTo:
    case kNodeChooseWalk: {
        if (actor == nullptr)
            return kStepNoActor;
        // After a walk the earlier animation no longer describes the pose; with 0 here CleanupStep
        // skips the animation chain and goes to the walk back.
        mhPrevAnim = 0;
        bool walking = false;
        if (n->mNodeType == kNodeChooseWalk) {
            const std::string& to = static_cast<ChooseWalkNode*>(n)->PickPosition(Rand());
            walking = actor->WalkTo(to.c_str(), GNotification(), false, false, true);
        } else {
            auto* walk = static_cast<WalkToNode*>(n);
            walking = walk->msPos.empty()
                          ? actor->WalkToPoint(walk->mg3Pos, GNotification(), false, false, true)
                          : actor->WalkTo(walk->msPos.c_str(), GNotification(), false, false, true);
        }
        if (!walking) {
            // The actor cannot walk (yet): the script goes on instead of waiting for ever.
            if (Ventrix* engine = GetEngine())
                engine->Log("%s: walks are not available for %s", mFileName.c_str(),
                            actor->mName.c_str());
            // Set only when no walk began; a timer on a started walk would run the next node while
            // the actor is still under way.
            WakeAfter(1);
        }
        return 2;
    }
    case kNodeDlg:
        // The dialogue gets the script's own notification, which serves as the wake-up, so no
        // timer is set.
        GetAutoScriptHost().StartDialogue(static_cast<DlgNode*>(n)->mDlg.c_str(), mScrNotify);
        return 2;
    default:
        return 3;
    }
}
