/*
 * Runs a script as a numbered series of states: Run moves to the next state and calls Step, and
 * the script then sleeps until Notify calls Run again. Wake-ups come either as a wake code stamped
 * with a generation or from a time set by WaitFor, which OnUpdate checks against the layer's
 * clock. Start, Reset and Pause change the generation, so wake-ups stamped with an earlier one are
 * ignored.
 */
#include "app/world/cscript.h"

#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {
Layer* CurrentLayer() {
    InterfaceMgr* ui = GetInterfaceMgr();
    return ui != nullptr ? ui->GetCurrentLayer() : nullptr;
}
} // namespace

CScript::CScript(int firstState, GNotification extNotify, Layer* timeSource)
    : mTimeSource(timeSource != nullptr ? timeSource : CurrentLayer()) {
    if (mTimeSource != nullptr)
        mTimeSource->AddBroadcastTarget(this);
    // One below the first state, because Run increments before it calls Step: a firstState of 1 is
    // kept as 0 and the first Step gets 1.
    mInitState = firstState - 1;
    mExtNotify = GAutoNotification(extNotify);
    mExtNotify.mAutoSend = false;
    mState = mInitState;
    mScrNotify = GNotification(this, kWakeCode | (mGeneration << kWakeCodeBits));
}

CScript::~CScript() {
    // The layer may have gone first, so mTimeSource is followed only while mListedBy still holds
    // it.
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
    // The generation is taken back from the loaded code, so the saved wake-up still matches in
    // Notify; a code of another kind gives 0, which matches any generation.
    if (!s.IsSaving())
        mGeneration =
            (mScrNotify.m_Code & ((1 << kWakeCodeBits) - 1)) == kWakeCode
                ? static_cast<int>(static_cast<unsigned>(mScrNotify.m_Code) >> kWakeCodeBits)
                : 0;
    return ok;
}

void CScript::Notify(int code) {
    if (code == kTimedWakeCode) {
        // Cleared before Run, so a WaitFor made inside Step is not wiped.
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
    // Pause kept mState, so a script paused in state 3 goes on with Step(4).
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
    // A target of 0 means no wait. The test is strict: WaitFor(500) at time 1000 sets 1500 and
    // fires at 1501 or later.
    if (mTgtTime != 0 && static_cast<unsigned>(time) > static_cast<unsigned>(mTgtTime))
        Notify(kTimedWakeCode);
}
