#include "app/ui/cursor.h"

#include "app/ui/cursor_mgr.h"
#include "engine/core/region.h"
#include "engine/core/ventrix.h"
#include "engine/storage/config_file.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"

#include <algorithm>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Configured sizes and rates a painter can live with.
constexpr int kMaxCursorSide = 256;
constexpr int kMaxFrameRate = 1000;

int ReadDelay(const ConfigFile& config, const char* key, int def) {
    return std::max(0, config.GetInt(key, def));
}

bool AnyButtonDown() {
    for (int key : {plat::VK_LBUTTON, plat::VK_RBUTTON, plat::VK_MBUTTON})
        if (plat::GetAsyncKeyState(key) & 0x8000)
            return true;
    return false;
}

GRuntimeClass* const kCursorBases[] = {&GMousePainter::sRuntimeClass};

} // namespace

// Lives as long as the interface: a save finds it (and what it holds) again.
GRuntimeClass Cursor::sRuntimeClass("Cursor", 1, sizeof(Cursor), 1000, nullptr,
                                    Cursor::PersistMembers, nullptr, 1, kCursorBases);

Cursor::Cursor(CursorMgr& cursors, ConfigFile* config)
    : GMousePainter(DeferPushTag{}), mCursors(cursors) {
    // The pointer lives as long as the interface: a save finds it again rather than making a
    // painter nobody owns.
    if (GInstanceRecord* record = GMousePainter::sRuntimeClass.FindInstance(this))
        record->mKind = kInstanceCore;
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
    if (config != nullptr) {
        config->SetSection("Cursor");
        mAutoWaitDelay = config->GetInt("Auto Wait Delay", mAutoWaitDelay);
        mFadeCursorDelay = static_cast<std::uint32_t>(
            ReadDelay(*config, "Fade Cursor Delay", static_cast<int>(mFadeCursorDelay)));
        mShowCursorDelay = static_cast<std::uint32_t>(
            ReadDelay(*config, "Show Cursor Time", static_cast<int>(mShowCursorDelay)));
        mHideCursorDelay = static_cast<std::uint32_t>(
            ReadDelay(*config, "Hide Cursor Time", static_cast<int>(mHideCursorDelay)));
        mMaxSize = config->GetSize("Max Cursor Size", mMaxSize);
        mMaxSize.cx = std::clamp(mMaxSize.cx, 1, kMaxCursorSide);
        mMaxSize.cy = std::clamp(mMaxSize.cy, 1, kMaxCursorSide);
        const int rate = std::clamp(config->GetInt("Minimum Frame Rate", 30), 0, kMaxFrameRate);
        mInterval = rate > 0 ? 1000 / rate : 0;
    }
    const int now = Now();
    if (mAutoWaitDelay > 0) {
        mAutoWaitTimer.period = mAutoWaitDelay;
        mAutoWaitTimer.Start(now);
    }
    mFadeTimer.period = static_cast<int>(std::min<std::uint32_t>(mFadeCursorDelay, 0x7FFFFFFF));
    // Like the cursor's timers, the fade runs on real time; the painter, not the game, ticks it.
    // The fader is the cursor's alone and saved with it under its lock.
    AlphaFader::sRuntimeClass.RemoveInstance(&mFader);
    mFader.mUseSystemTime = true;
    mFader.SetControl(&mFadeControl);
    {
        // The looks' frames are the pointer's own, drawn and replaced on the painter thread.
        AnimSequence::UnlistedScope unlisted;
        mWaitLook = *mCursors.GetCursorSpec(CursorMgr::kWaitCursor, true);
    }
    if (mWaitLook.mSequence)
        mWaitLook.mSequence->Lock();
    SetCursorSpec(mCursors.GetCursorSpec(CursorMgr::kDefaultCursor, true));
    // Only now, with every member made, may the painter thread call us.
    Push();
    // The painter's area and period are ours once the display has made its surfaces.
    if (GMouse::Get().IsActive())
        GMouse::Get().CreateSurfaces(mMaxSize, mInterval);
}

Cursor::~Cursor() {
    // Off the painter stack first: once popped, no tick of the painter thread reaches us.
    Pop();
    sRuntimeClass.RemoveInstance(this);
    // A faded-out pointer comes back for whoever paints next.
    if (!mFadeControl.IsVisible())
        GMouse::Get().ShowCursor(true);
    if (mCursorSpec.mSequence)
        mCursorSpec.mSequence->Unlock();
    if (mWaitLook.mSequence)
        mWaitLook.mSequence->Unlock();
}

int Cursor::Now() const {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->GetRealTime() : 0;
}

void Cursor::SetCursorSpec(const CursorSpec* look) {
    Guard guard(mLock);
    if (mCursorSpec.mSequence)
        mCursorSpec.mSequence->Unlock();
    AnimSequence::UnlistedScope unlisted;
    if (look != nullptr)
        mCursorSpec = *look;
    else
        mCursorSpec = CursorSpec();
    if (mCursorSpec.mSequence)
        mCursorSpec.mSequence->Lock();
    if (mWaitCount < 1)
        ApplyLook(mCursorSpec);
}

void Cursor::ApplyLook(const CursorSpec& look) {
    Guard guard(mLock);
    SetHotSpot(look.mHotSpot);
    SetFadingEnabled(look.mAllowFading);
    mFader.Setup(look.mSequence ? look.mSequence->mBlitFx : GBlitFx{}, mHideCursorDelay,
                 mShowCursorDelay);
    // This may run on the painter thread, which must leave the class registry alone.
    AnimSequence::UnlistedScope unlisted;
    mSequencer.SetSequence(look.mSequence ? look.mSequence->Clone() : nullptr);
    WakeUp();
}

void Cursor::BeginWait() {
    Guard guard(mLock);
    if (++mWaitCount == 1)
        ApplyLook(mWaitLook);
}

void Cursor::EndWait() {
    Guard guard(mLock);
    if (--mWaitCount == 0)
        ApplyLook(mCursorSpec);
}

void Cursor::WakeUp() {
    Guard guard(mLock);
    if (!mEnableFading)
        return;
    mFader.Show(false);
    mFadeTimer.Start(Now());
}

void Cursor::ResetAutoWait() {
    Guard guard(mLock);
    if (mAutoWaitDelay <= 0)
        return;
    if (mAutoWaiting) {
        mAutoWaiting = false;
        EndWait();
    }
    mAutoWaitTimer.Start(Now());
}

void Cursor::EnableAutoWait(bool enable) {
    Guard guard(mLock);
    if (mAutoWaitDelay <= 0)
        return;
    if (enable) {
        mAutoWaitTimer.Start(Now());
        return;
    }
    ResetAutoWait();
    mAutoWaitTimer.running = false;
}

void Cursor::SetFadingEnabled(bool enable) {
    Guard guard(mLock);
    if (enable == mEnableFading)
        return;
    mEnableFading = enable;
    if (!enable) {
        mFadeTimer.running = false;
        mFader.Show(true);
    }
}

bool Cursor::IsFadingEnabled() {
    Guard guard(mLock);
    return mEnableFading;
}

GRect Cursor::GetRectAtMouse() {
    return GetRect(GMouse::Get().GetMousePos());
}

GRect Cursor::GetRect(GPoint position) {
    Guard guard(mLock);
    const AnimSequence* sequence = mSequencer.GetSequence();
    const GSize size = sequence != nullptr && sequence->GetFrameCount() > 0
                           ? sequence->GetFrameSize(mSequencer.mCurrentFrame)
                           : GSize();
    const GPoint at(position.x - mHotSpot.x, position.y - mHotSpot.y);
    return GRect(at.x, at.y, at.x + size.cx, at.y + size.cy);
}

void Cursor::Paint(std::uint32_t target, GPoint position) {
    Guard guard(mLock);
    const AnimSequence* sequence = mSequencer.GetSequence();
    if (sequence == nullptr)
        return;
    const GRect rect = GetRect(position);
    GRegion everywhere;
    everywhere.AddRect(rect);
    sequence->DrawFrame(target, GPoint(rect.left, rect.top), everywhere, mSequencer.mCurrentFrame,
                        &mBlitFx);
}

void Cursor::OnVisibilityChanged(bool) {
    mVisibilityChanged = true;
}

void Cursor::Update() {
    if (GMouse::Get().GetShowCount() <= 0)
        return;
    Guard guard(mLock);
    const int now = Now();
    mSequencer.OnUpdate(now);
    if (mAutoWaitTimer.Fire(now))
        Notify(kNotifyAutoWait);
    bool fading = false;
    if (mEnableFading) {
        mFader.Update(static_cast<unsigned>(now));
        if (!mFadeTimer.running)
            mFadeTimer.Start(now);
        else if (mFadeTimer.Fire(now))
            Notify(kNotifyFade);
        fading = IsFading();
    }
    const AnimSequence* sequence = mSequencer.GetSequence();
    const GBlitFx fx = fading                ? mFader.GetBlitFx()
                       : sequence != nullptr ? sequence->mBlitFx
                                             : GBlitFx{};
    SetBlitFx(&fx);
    const GPoint position = GMouse::Get().GetMousePos();
    if (position != mLastPosition) {
        mLastPosition = position;
        WakeUp();
    }
}

void Cursor::Notify(int code) {
    Guard guard(mLock);
    if (code == kNotifyAutoWait) {
        if (!mAutoWaiting) {
            mAutoWaiting = true;
            BeginWait();
        }
    } else if (code == kNotifyFade) {
        if (AnyButtonDown())
            WakeUp();
        else
            mFader.Hide(false);
    }
}

// ---- the fade ----

bool Cursor::IsFading() const {
    return mFader.mState == AlphaFader::kHiding || mFader.mState == AlphaFader::kShowing;
}

// ---- state for the interface and tests ----

int Cursor::GetWaitCount() {
    Guard guard(mLock);
    return mWaitCount;
}

bool Cursor::IsAutoWaiting() {
    Guard guard(mLock);
    return mAutoWaiting;
}

int Cursor::GetCurrentFrame() {
    Guard guard(mLock);
    return mSequencer.mCurrentFrame;
}

bool Cursor::IsShowingWait() {
    Guard guard(mLock);
    return mWaitCount >= 1;
}

float Cursor::GetOpacity() {
    Guard guard(mLock);
    return mFadeControl.IsVisible() ? mFader.GetBlitFx().mSrcOpacity : 0.0f;
}

bool Cursor::PersistMembers(void* object, GPersistState& s, int) {
    auto* cursor = static_cast<Cursor*>(object);
    Guard guard(cursor->mLock);
    GMouse& mouse = GMouse::Get();
    int showCount = mouse.GetShowCount();
    bool fading = cursor->mEnableFading;
    bool ok = PersistInt(s, "mouseShowCount", showCount, 1);
    ok = PersistBool(s, "mEnableFading", fading, false) && ok;
    bool shown = cursor->mFadeControl.IsVisible();
    ok = PersistBool(s, "mFadeControl", shown, true) && ok;
    {
        // The fader's control is the cursor's own one-pixel control, not a saved object: it is
        // bound again.
        GPersistScope scope(s, "mFader", GPersistScope::kGroup);
        AlphaFader& fader = cursor->mFader;
        fader.mControl = nullptr;
        ok = AlphaFader::PersistMembers(&fader, s, 2) && ok;
        fader.mControl = &cursor->mFadeControl;
        fader.mUseSystemTime = true;
    }
    if (s.IsSaving())
        return ok;
    // A count far from any the game makes is damage: the pointer shows.
    mouse.SetShowCount(showCount >= -64 && showCount <= 64 ? showCount : 1);
    // The loaded count already holds the fade control's unit, or lacks it when it was faded out.
    cursor->mFadeControl.SetVisible(shown);
    if (!shown)
        cursor->mFader.mState = AlphaFader::kHidden;
    else if (cursor->mFader.mState == AlphaFader::kHidden)
        cursor->mFader.mState = AlphaFader::kShown;
    cursor->SetFadingEnabled(fading);
    // A save that gave the sequencer a sequence (one of its first version does) gave it a
    // listed one, which the painter thread would free: the pointer takes its own copy.
    AnimSequencer& sequencer = cursor->mSequencer;
    if (const AnimSequence* sequence = sequencer.GetSequence();
        sequence != nullptr && sequence->IsListed()) {
        const int frame = sequencer.mCurrentFrame;
        const std::uint32_t next = sequencer.mNextUpdate;
        AnimSequence::UnlistedScope unlisted;
        sequencer.SetSequence(sequence->Clone());
        sequencer.mCurrentFrame = frame;
        sequencer.mNextUpdate = next;
    }
    if (mouse.IsActive())
        mouse.CreateSurfaces(cursor->mMaxSize, cursor->mInterval);
    return ok;
}
