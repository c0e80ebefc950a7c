/*
 * Shows an animated sequence as a control and plays it once or in a loop, forward, backward or
 * back and forth. Play and Loop only set flags and zero mNextUpdate; the frames move in OnUpdate,
 * which works out from the time how many are due, has Step walk them one by one and then fits the
 * control to the frame reached. A single play finishes in End, which sends the notification given
 * to Play; Stop goes through End too. The control owns a clone of the sequence it is given, and
 * most methods accept having none.
 */
#include "app/ui/cycler_control.h"

#include "app/ui/anim_persist.h"
#include "engine/core/region.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
GRuntimeClass* const kCyclerControlBases[] = {&Control::sRuntimeClass};
void* MakeCyclerControl() {
    return new CyclerControl(BroadcastTarget::LoadPath{});
}
// Indexed by the cycle value, so the order must match the cycle constants; saves go through these
// names as well.
constexpr const char* kCycleNames[CyclerControl::kCycleTypeCount] = {"Forward", "Backward",
                                                                     "PingPong"};

// Compares without regard to case. The lengths are checked first, so std::equal can't run past b,
// and the casts keep negative chars out of tolower, where they are undefined.
bool SameName(const char* a, const char* b) {
    const std::size_t n = std::strlen(a);
    return n == std::strlen(b) && std::equal(a, a + n, b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

// Version 2 saves the sequence as a pointer to its own record; version 1 held its description.
GRuntimeClass CyclerControl::sRuntimeClass("CyclerControl", 2, sizeof(CyclerControl),
                                           GRuntimeClass::kDefaultOrder, MakeCyclerControl,
                                           CyclerControl::PersistMembers, nullptr, 1,
                                           kCyclerControlBases, &DeleteInstance<CyclerControl>);

CyclerControl::CyclerControl() {
    sRuntimeClass.AddInstance(this);
}

// The order matters: SetCycle needs the sequence to find a backward play's last frame, and
// SizeToFrame needs both to replace the one-pixel rectangle SetPosition leaves.
CyclerControl::CyclerControl(GPoint position, const AnimSequence& sequence, int cycle) {
    sRuntimeClass.AddInstance(this);
    SetPosition(position);
    SetSequence(sequence);
    SetCycle(cycle);
    SizeToFrame();
}

CyclerControl::CyclerControl(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

CyclerControl::~CyclerControl() {
    sRuntimeClass.RemoveInstance(this);
}

const char* CyclerControl::CycleName(int cycle) {
    return IsValidCycle(cycle) ? kCycleNames[cycle] : "";
}

int CyclerControl::CycleOfName(const char* name) {
    for (int i = 0; name != nullptr && i < kCycleTypeCount; ++i)
        if (SameName(name, kCycleNames[i]))
            return i;
    return -1;
}

// The sequence tests in frame coordinates: with the control at 100,50 the point 110,55 is asked
// about as 10,5.
bool CyclerControl::HitTest(GPoint point) {
    return mVisible && mSequence != nullptr &&
           mSequence->HitTest(GPoint(point.x - mRect.left, point.y - mRect.top), mCurrentFrame);
}

// Leaves a rectangle of one pixel, dropping the old size; MoveTo follows it with SizeToFrame to
// get the frame's size back.
void CyclerControl::SetPosition(GPoint point) {
    SetRect(GRect(point.x, point.y, point.x + 1, point.y + 1));
}

void CyclerControl::SetSequence(const AnimSequence& sequence) {
    mCurrentFrame = 0;
    mNextUpdate = 0;
    mSequence = sequence.Clone();
}

// Also rewinds: with 8 frames a backward cycle starts on frame 7, the others on 0. SetSequence
// goes back to frame 0 whatever the cycle, so call this after it.
void CyclerControl::SetCycle(int cycle) {
    mCycle = cycle;
    mForwardCycle = cycle != kBackward;
    mCurrentFrame = cycle == kBackward && mSequence != nullptr ? mSequence->GetFrameCount() - 1 : 0;
}

void CyclerControl::MoveTo(GPoint point) {
    SetPosition(point);
    SizeToFrame();
}

void CyclerControl::SizeToFrame() {
    if (mSequence == nullptr)
        return;
    SetSize(mSequence->GetFrameSize(mCurrentFrame));
    if (mVisible)
        Invalidate();
}

// Returns the last valid index, not the frame set, or -1 without a sequence. An index outside the
// range changes nothing: with 5 frames, SetFrame(9) returns 4 and keeps the current frame.
int CyclerControl::SetFrame(int index) {
    if (mSequence == nullptr)
        return -1;
    const int last = mSequence->GetFrameCount() - 1;
    if (index >= 0 && index <= last) {
        mCurrentFrame = index;
        SizeToFrame();
    }
    return last;
}

// Goes on from the current frame without rewinding. The zeroed mNextUpdate makes the next OnUpdate
// start the clock at its own time.
void CyclerControl::Play(const GNotification* notify) {
    if (mSequence == nullptr || mSequence->GetFrameCount() < 2)
        return;
    if (notify != nullptr)
        mNotify = *notify;
    else
        mNotify.Clear();
    mbLooping = false;
    mbCycling = true;
    mNextUpdate = 0;
}

void CyclerControl::Loop() {
    if (mSequence == nullptr)
        return;
    // A loop never ends by itself, so a notification left from an earlier play is dropped.
    mNotify.Clear();
    if (mSequence->GetFrameCount() < 2)
        return;
    mbCycling = true;
    mbLooping = true;
    mNextUpdate = 0;
}

// Does nothing unless a play is running. Without deliver the notification is cleared first, so End
// finds no target and sends nothing.
void CyclerControl::Stop(bool deliver) {
    if (!mbCycling)
        return;
    SizeToFrame();
    mbCycling = false;
    mbLooping = false;
    if (!deliver)
        mNotify.Clear();
    End();
}

void CyclerControl::End() {
    mbCycling = false;
    // Sending clears it: a play that has ended has nobody left to tell.
    if (mNotify.m_Target != 0)
        mNotify.Send();
    mNotify.Clear();
}

void CyclerControl::LoadResources() {
    if (mSequence != nullptr)
        mSequence->Preload();
}

void CyclerControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible || mSequence == nullptr)
        return;
    // Without a clip the whole control is drawn; the region lives out here because clip points to
    // it until DrawFrame returns.
    GRegion whole;
    if (clip == nullptr) {
        whole.AddRect(mRect);
        clip = &whole;
    }
    if (!clip->Intersects(mRect))
        return;
    mSequence->DrawFrame(target, GPoint(mRect.left, mRect.top), *clip, mCurrentFrame, nullptr);
}

// Moves one frame and returns false when a single play is over. It needs at least two frames,
// which OnUpdate checks: turning round goes to last - 1 or to 1, so an end frame isn't shown
// twice. A single forward or backward play ends on the last frame, one back and forth on frame 1.
bool CyclerControl::Step() {
    const int last = mSequence->GetFrameCount() - 1;
    if (mForwardCycle) {
        if (++mCurrentFrame <= last)
            return true;
        if (mCycle == kPingPong) {
            mForwardCycle = false;
            mCurrentFrame = last - 1;
            return true;
        }
        if (mbLooping) {
            mCurrentFrame = 0;
            return true;
        }
        mCurrentFrame = last;
        return false;
    }
    if (--mCurrentFrame >= 0)
        return true;
    if (mCycle == kPingPong) {
        mForwardCycle = true;
        mCurrentFrame = 1;
    } else {
        mCurrentFrame = last;
    }
    return mbLooping;
}

void CyclerControl::OnUpdate(int time) {
    Control::OnUpdate(time);
    const std::uint32_t now = static_cast<std::uint32_t>(time);
    if (mSequence == nullptr || mSequence->GetFrameCount() < 2 || !mbCycling || !mVisible ||
        mSequence->mFrameRate <= 0 || now < mNextUpdate)
        return;
    // A play restarts its clock from frame 0, and also when it starts elsewhere (a backward
    // play starts on the last frame): otherwise a stale clock would run the play through at
    // once.
    if (mCurrentFrame == 0 || mNextUpdate == 0)
        mNextUpdate = now;
    // Counted rather than looped, and never less than a millisecond a frame, so a stale clock
    // or a huge rate costs one division.
    const std::uint32_t period =
        std::max<std::uint32_t>(1, 1000u / static_cast<std::uint32_t>(mSequence->mFrameRate));
    // At 10 frames a second the period is 100: with mNextUpdate 1000 and now 1250, three frames
    // are due and the next falls at 1300, so late updates don't shift the beat.
    const std::uint32_t due = (now - mNextUpdate) / period + 1;
    mNextUpdate += due * period;
    // Three frames back and forth run 0, 1, 2, 1 and then 0 again, a cycle of 4; if 9 are due, a
    // loop walks 1 step and a single play at most 5.
    const int frames = mSequence->GetFrameCount();
    const std::uint32_t cycle =
        static_cast<std::uint32_t>(mCycle == kPingPong ? 2 * (frames - 1) : frames);
    // A looping play is back where it was after each whole cycle, so only the rest is walked; a
    // single play ends within one cycle and one step more (back and forth ends a step past
    // frame 0).
    const std::uint32_t steps = mbLooping ? due % cycle : std::min(due, cycle + 1);
    for (std::uint32_t i = 0; i < steps; ++i) {
        if (!Step()) {
            End();
            break;
        }
    }
    SizeToFrame();
}

bool CyclerControl::PersistMembers(void* object, GPersistState& s, int version) {
    auto* c = static_cast<CyclerControl*>(object);
    bool ok = !s.IsSaving() && version < 2
                  ? PersistSequenceDescription(s, "mSequence", c->mSequence)
                  : PersistOwnedSequence(s, "mSequence", c->mSequence);
    // Each call stands before "&& ok", so a member that fails doesn't keep the later ones from
    // being read or written.
    ok = c->mNotify.Persist(s, "mNotify") && ok;
    ok = PersistInt(s, "mCurrentFrame", c->mCurrentFrame, 0) && ok;
    ok = PersistUInt(s, "mNextUpdate", c->mNextUpdate, 0) && ok;
    ok = PersistValueName(s, "mCycle", c->mCycle, &CyclerControl::CycleName, kCycleTypeCount,
                          c->mCycle) &&
         ok;
    ok = PersistBool(s, "mbCycling", c->mbCycling, false) && ok;
    ok = PersistBool(s, "mbLooping", c->mbLooping, false) && ok;
    ok = PersistBool(s, "mForwardCycle", c->mForwardCycle, true) && ok;
    KeepFramesInsideAfterLoad<CyclerControl>(s);
    return ok;
}
