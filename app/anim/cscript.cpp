#include "app/anim/cscript.h"

#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {
Layer* CurrentLayer() {
    InterfaceMgr* ui = GetInterfaceMgr();
    return ui != nullptr ? ui->GetCurrentLayer() : nullptr;
}

GRuntimeClass* const kCscriptBases[] = {&GNotifyTarget::sRuntimeClass,
                                        &BroadcastTarget::sRuntimeClass};
} // namespace

// No factory: a load makes the derived script, whose constructor registers this record too.
GRuntimeClass CScript::sRuntimeClass("CScript", 2, sizeof(CScript), GRuntimeClass::kDefaultOrder,
                                     nullptr, &CScript::PersistMembers, nullptr, 2, kCscriptBases);

CScript::CScript(int firstState, GNotification extNotify, Layer* timeSource)
    : mTimeSource(timeSource != nullptr ? timeSource : CurrentLayer()) {
    sRuntimeClass.AddInstance(this);
    if (mTimeSource != nullptr)
        mTimeSource->AddBroadcastTarget(this);
    mInitState = firstState - 1;
    mExtNotify = GAutoNotification(extNotify);
    mExtNotify.mAutoSend = false;
    mState = mInitState;
    mScrNotify = GNotification(this, kWakeCode | (mGeneration << kWakeCodeBits));
}

CScript::~CScript() {
    sRuntimeClass.RemoveInstance(this);
    if (mTimeSource != nullptr &&
        std::find(mListedBy.begin(), mListedBy.end(), mTimeSource) != mListedBy.end())
        mTimeSource->RemoveBroadcastTarget(this);
    mExtNotify.Send();
}

void CScript::SetTimeSource(Layer* layer) {
    if (layer == mTimeSource)
        return;
    if (mTimeSource != nullptr &&
        std::find(mListedBy.begin(), mListedBy.end(), mTimeSource) != mListedBy.end())
        mTimeSource->RemoveBroadcastTarget(this);
    mTimeSource = layer;
    if (mTimeSource != nullptr)
        mTimeSource->AddBroadcastTarget(this);
}

int CScript::Now() const {
    // A layer that went away first has dropped its link to us: its clock is gone too.
    if (mTimeSource == nullptr ||
        std::find(mListedBy.begin(), mListedBy.end(), mTimeSource) == mListedBy.end())
        return 0;
    return mTimeSource->GetTime();
}

void CScript::NextGeneration() {
    // Wraps inside the bits a notification code has room for, never to 0.
    mGeneration = (mGeneration + 1) & 0x07FFFFFF;
    if (mGeneration == 0)
        mGeneration = 1;
}

bool CScript::PersistScrNotify(GPersistState& s) {
    const bool ok = mScrNotify.Persist(s, "mScrNotify");
    if (!s.IsSaving())
        mGeneration =
            (mScrNotify.m_Code & ((1 << kWakeCodeBits) - 1)) == kWakeCode
                ? static_cast<int>(static_cast<unsigned>(mScrNotify.m_Code) >> kWakeCodeBits)
                : 0;
    return ok;
}

bool CScript::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<CScript*>(object);
    const bool loading = !s.IsSaving();
    // The first state is the class's own: a save only repeats it, and a damaged one must not
    // move the counter's floor.
    int initState = c->mInitState;
    bool ok = PersistInt(s, "mInitState", initState, -1);
    ok = c->mExtNotify.Persist(s, "mExtNotify") && ok;
    if (loading)
        c->mExtNotify.mAutoSend = false;
    Layer* timeSource = c->mTimeSource;
    ok = PersistPointer(s, "mTimeSource", timeSource) && ok;
    ok = PersistInt(s, "mTgtTime", c->mTgtTime, 0) && ok;
    ok = PersistInt(s, "mStatus", c->mStatus, kStopped) && ok;
    ok = PersistInt(s, "mState", c->mState, c->mInitState) && ok;
    // The wake-ups others saved name the run they belong to.
    ok = c->PersistScrNotify(s) && ok;
    if (loading)
        c->OnLoaded(timeSource);
    return ok;
}

void CScript::OnLoaded(Layer* timeSource) {
    if (timeSource != nullptr)
        SetTimeSource(timeSource);
    // What a damaged save cannot make a script do: stand in a status it has no meaning for, or
    // count from below its first state.
    mStatus = std::clamp(mStatus, static_cast<int>(kStopped), static_cast<int>(kPaused));
    mState = std::max(mState, mInitState);
}

void CScript::Notify(int code) {
    if (code == kTimedWakeCode) {
        mTgtTime = 0;
        Run();
        return;
    }
    if ((code & ((1 << kWakeCodeBits) - 1)) != kWakeCode)
        return;
    const int generation = static_cast<int>(static_cast<unsigned>(code) >> kWakeCodeBits);
    // A wake-up of no particular run (generation 0) is anyone's.
    if (generation != 0 && mGeneration != 0 && generation != mGeneration)
        return;
    Run();
}

void CScript::Start() {
    if (mStatus == kRunning || mStatus == kPaused)
        Reset();
    else
        NextGeneration();
    mState = mInitState;
    mStatus = kRunning;
    Run();
}

void CScript::Reset() {
    mStatus = kStopped;
    mState = mInitState;
    NextGeneration();
    OnReset();
}

void CScript::Pause() {
    if (mStatus != kRunning)
        return;
    mStatus = kPaused;
    NextGeneration();
    OnReset();
}

void CScript::Resume() {
    if (mStatus != kPaused)
        return;
    mStatus = kRunning;
    Run();
}

void CScript::WaitFor(int ms) {
    mTgtTime = Now() + ms;
}

void CScript::Run() {
    if (mStatus != kRunning)
        return;
    // A load gives the script back the handle it had; the wake-up it hands out is made from
    // the handle it has now.
    mScrNotify = GNotification(this, kWakeCode | (mGeneration << kWakeCodeBits));
    ++mState;
    if (Step(mState) == kStepFinished)
        mExtNotify.Send();
}

void CScript::OnUpdate(int time) {
    if (mTgtTime != 0 && static_cast<unsigned>(time) > static_cast<unsigned>(mTgtTime))
        Notify(kTimedWakeCode);
}
