/*
 * Turns requests for a head pose into target frames of four one-way animations and reads the shown
 * angles back from the frames they have reached. A request sets mWanted when it starts, or at once
 * when a turn of its kind is already active; Update then steers the players towards mWanted and
 * works out mCurrent. Init has to succeed first, as the limits are zero until then and clamped
 * angles come out straight ahead. A waiter moves from its request to mTurnNotify at the start and
 * is told when no player is moving or when its turn is displaced.
 */
#include "app/actors/head_turn.h"

#include "app/actors/character_info.h"
#include "engine/core/angles.h"
#include "engine/core/math_constants.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kAngleEpsilon = 1e-6f;
constexpr float kHalfPi = kPi / 2.0f;
const char* const kSuffix[4] = {"TurnHeadL", "TurnHeadUp", "TurnHeadR", "TurnHeadDown"};

// Values closer than kAngleEpsilon count as equal and give a, so rounding noise does not switch
// the choice between two limits.
float Smaller(float a, float b) {
    return a - b > kAngleEpsilon ? b : a;
}

} // namespace

HeadTurn::HeadTurn() {
    SetMaxLength(2);
}

HeadTurn::~HeadTurn() {
    PostTurnNotification();
}

HeadTurnRequest::~HeadTurnRequest() {
    if (mTurnDone.IsValid())
        mTurnDone.Send();
}

// The waiter is cleared after the send, so that Update, Start, Interrupt and the destructor can
// each call this without telling it twice.
void HeadTurn::PostTurnNotification() {
    if (mTurnNotify.IsValid())
        mTurnNotify.Send();
    mTurnNotify.Clear();
}

bool HeadTurn::Init(const std::string& modelName, const CharacterInfo& info,
                    const GVector3& headCenter, float headRadius,
                    const HeadTurnPlayerSource& source) {
    mHeadCenter = headCenter;
    mHeadRadius = headRadius;
    for (int d = 0; d < 4; ++d) {
        mPlayers[d] = source ? source(modelName + kSuffix[d], d) : nullptr;
        if (!mPlayers[d])
            return false;
        const int frames = mPlayers[d]->GetFrameCount();
        // The limits cannot exceed what the animation shows. With 11 frames reaching 0.5 rad there
        // are 10 / 0.5 = 20 frames per radian, and a head limit of 0.8 is cut to 0.5, while a
        // comfortable limit of 0.3 stays.
        const float reached = std::min(std::fabs(mPlayers[d]->GetEndAngle()), kHalfPi);
        const float max = Smaller(std::fabs(info.mHeadLimits[d]), reached);
        const float comfortable = Smaller(max, std::fabs(info.mHeadComfortableLimits[d]));
        // A direction the animation does not turn is not available: no frame stands for any
        // angle of it.
        const bool usable = frames > 1 && max > kAngleEpsilon && reached > kAngleEpsilon;
        mFramesPerRadian[d] = usable ? static_cast<float>(frames - 1) / reached : 0.0f;
        const float sign = d == kHeadLeft || d == kHeadUp ? -1.0f : 1.0f;
        mMax[d] = usable ? sign * max : 0.0f;
        mComfortable[d] = usable ? sign * comfortable : 0.0f;
    }
    return true;
}

// Relies on the signs Init gives the limits: left and up at or below zero, right and down at or
// above it. Without clampYaw the yaw may lie past its limit; FrameFor still stops it at the last
// frame.
GFloatPoint HeadTurn::Clamp(GFloatPoint a, bool comfortable, bool clampYaw) const {
    const float* l = comfortable ? mComfortable : mMax;
    if (clampYaw)
        a.x = std::clamp(a.x, l[kHeadLeft], l[kHeadRight]);
    a.y = std::clamp(a.y, l[kHeadUp], l[kHeadDown]);
    return a;
}

void HeadTurn::TurnByPercent(int xPercent, int yPercent, int duration, int priority,
                             const GNotification& notification) {
    // With a left limit of -0.8, -50 percent becomes 0.5 * -0.8 = -0.4 rad.
    const float x = static_cast<float>(std::clamp(xPercent, -100, 100)) * 0.01f;
    const float y = static_cast<float>(std::clamp(yPercent, -100, 100)) * 0.01f;
    // The left and up limits are negative: a negative percentage turns that way.
    const GFloatPoint angles(x < 0.0f ? -x * mMax[kHeadLeft] : x * mMax[kHeadRight],
                             y < 0.0f ? -y * mMax[kHeadUp] : y * mMax[kHeadDown]);
    const RequestRef active = GetActive();
    // Only a call without a waiter may redirect the active turn. A waiter already held in
    // mTurnNotify stays and hears when the new angles are reached; the new priority is not used
    // here.
    if (notification.m_Target == 0 && active && active->mKind == Request::kHeadTurn) {
        auto* turn = static_cast<HeadTurnRequest*>(active.Get());
        turn->mAngles = angles;
        turn->Restart(duration);
        mWanted = angles;
        return;
    }
    // The waiter rides with the turn, not with its entry: it hears when the head has arrived,
    // not when the turn's time is up. An entry with a waiter runs at priority 2, as the channel
    // runs every such entry.
    auto* turn = new HeadTurnRequest(Request::kHeadTurn, angles, duration);
    turn->mTurnDone = notification;
    RequestEntry e;
    e.request = RequestRef(turn);
    e.priority = notification.m_Target != 0 ? 2 : priority;
    Submit(std::move(e));
}

void HeadTurn::TurnTo(GFloatPoint angles, bool comfortable, int priority, bool clampYaw) {
    const GFloatPoint a = Clamp(angles, comfortable, clampYaw);
    const RequestRef active = GetActive();
    // A look that is already active just gets new angles, so aiming at a moving target on each
    // frame does not fill the queue.
    if (active && active->mKind == Request::kLook) {
        static_cast<HeadTurnRequest*>(active.Get())->mAngles = a;
        mWanted = a;
        return;
    }
    RequestEntry e;
    e.request = RequestRef(new HeadTurnRequest(Request::kLook, a, 0));
    e.priority = priority;
    Submit(std::move(e));
}

GFloatPoint HeadTurn::AnglesTo(const GVector3& point) const {
    const GVector3 c = mBasePosition + mHeadCenter;
    const float dx = point.x - c.x, dy = point.y - c.y, dz = point.z - c.z;
    // Heading runs from +z towards +x. The pitch is negated because up is negative: a point 10
    // ahead and 10 above gives -pi/4.
    const float yaw = AngleDifference(std::atan2(dx, dz), mBaseHeading);
    const float pitch = AngleDifference(-std::atan2(dy, std::hypot(dx, dz)), 0.0f);
    return GFloatPoint(yaw, pitch);
}

// The excess keeps its sign: a yaw of -0.9 against a left limit of -0.8 gives -0.1, and taking
// that off delta lands on the limit.
bool HeadTurn::CheckLimits(GFloatPoint delta, const float limits[4], GFloatPoint* excess) const {
    const float yaw = mCurrent.x + delta.x, pitch = mCurrent.y + delta.y;
    GFloatPoint e;
    if (yaw < limits[kHeadLeft])
        e.x = yaw - limits[kHeadLeft];
    else if (yaw > limits[kHeadRight])
        e.x = yaw - limits[kHeadRight];
    if (pitch < limits[kHeadUp])
        e.y = pitch - limits[kHeadUp];
    else if (pitch > limits[kHeadDown])
        e.y = pitch - limits[kHeadDown];
    if (excess != nullptr)
        *excess = e;
    return e.x == 0.0f && e.y == 0.0f;
}

void HeadTurn::HoldAt(GFloatPoint angles, int duration, int urgency) {
    mWanted = Clamp(angles, false, true);
    // The wait is what keeps the head there: Update sets mWanted back to zero once the channel has
    // no pending request.
    SubmitWait(duration, urgency, GNotification());
}

void HeadTurn::EndLook() {
    const RequestRef active = GetActive();
    // An active percentage turn is left to finish; only looks and blends are stopped.
    if (active && (active->mKind == Request::kLook || active->mKind == Request::kHeadTurnBlend))
        Stop(0, GNotification());
}

void HeadTurn::SnapToRest() {
    mWanted = GFloatPoint();
    mCurrent = GFloatPoint();
    for (auto& p : mPlayers) {
        if (!p)
            continue;
        p->SnapToRest();
        // Snapping keeps where the turn was going; at rest it stays.
        p->PlayToRest();
    }
}

bool HeadTurn::IsTurning() const {
    for (const auto& p : mPlayers)
        if (p && p->IsPlaying())
            return true;
    return false;
}

void HeadTurn::Start(const RequestRef& request) {
    if (request->mKind == Request::kHeadTurn || request->mKind == Request::kLook) {
        auto* turn = static_cast<HeadTurnRequest*>(request.Get());
        mWanted = turn->mAngles;
        if (request->mKind == Request::kHeadTurn) {
            turn->Restart(turn->mDuration);
            // A turn whose time ran out before the head got there is over now.
            PostTurnNotification();
            // Must follow the post above: mTurnNotify holds one waiter, and the new one, taken
            // over earlier, would be told before its turn had begun.
            turn->mTurnDone.Detach(mTurnNotify);
        }
    }
}

void HeadTurn::Interrupt(const RequestRef&, int) {
    // The displaced turn will not arrive: its waiter goes on at once rather than never.
    PostTurnNotification();
    Advance();
}

void HeadTurn::RaiseUrgency(const RequestRef& request, int, int newUrgency) {
    Interrupt(request, newUrgency);
}

void HeadTurn::Notify(int code) {
    if (!IsActiveRequest(code)) {
        RequestChannel::Notify(code);
        return;
    }
    Advance();
}

// At 20 frames per radian 0.33 rad gives 6.6 and so frame 6. The added thousandth keeps a product
// rounded to 5.9999 from falling to frame 5.
int HeadTurn::FrameFor(int direction, float angle) const {
    HeadTurnPlayer* p = mPlayers[direction].get();
    if (p == nullptr || mFramesPerRadian[direction] <= 0.0f)
        return 0;
    // The frame at or below the angle: a turn never goes past its limit.
    const int frame = static_cast<int>(std::fabs(angle) * mFramesPerRadian[direction] + 1e-3f);
    return std::clamp(frame, 0, std::max(p->GetFrameCount() - 1, 0));
}

void HeadTurn::PlayWanted() {
    // One animation of each pair shows the turn; the other goes back to its first frame.
    const int yawSide = mWanted.x < 0.0f ? kHeadLeft : kHeadRight;
    const int pitchSide = mWanted.y < 0.0f ? kHeadUp : kHeadDown;
    const int targets[4] = {
        yawSide == kHeadLeft ? FrameFor(kHeadLeft, mWanted.x) : 0,
        pitchSide == kHeadUp ? FrameFor(kHeadUp, mWanted.y) : 0,
        yawSide == kHeadRight ? FrameFor(kHeadRight, mWanted.x) : 0,
        pitchSide == kHeadDown ? FrameFor(kHeadDown, mWanted.y) : 0,
    };
    for (int d = 0; d < 4; ++d) {
        // Players are called only when their target changes, so a turn under way is not begun
        // again on each Update.
        if (!mPlayers[d] || mPlayers[d]->GetTarget() == targets[d])
            continue;
        if (targets[d] == 0)
            mPlayers[d]->PlayToRest();
        else
            mPlayers[d]->PlayTo(targets[d]);
    }
}

void HeadTurn::Update(int now, int elapsed) {
    // Comes first because it may start or end a request and so change mWanted before the players
    // are steered.
    UpdateActive(now);
    if (!HasPendingRequest())
        mWanted = GFloatPoint();
    // A pause freezes the animations while the requests' time runs on; a waiter is not told of an
    // arrival until Resume.
    if (mPaused)
        return;
    PlayWanted();
    for (auto& p : mPlayers)
        if (p && p->IsPlaying())
            p->Advance(elapsed);
    auto angle = [&](int d) {
        const HeadTurnPlayer* p = mPlayers[d].get();
        return p != nullptr && mFramesPerRadian[d] > 0.0f
                   ? static_cast<float>(p->GetFrame()) / mFramesPerRadian[d]
                   : 0.0f;
    };
    // While one side winds back and the other begins, both count: left at frame 4 and right at
    // frame 2, with 20 frames per radian, show 0.1 - 0.2 = -0.1 rad.
    mCurrent = GFloatPoint(angle(kHeadRight) - angle(kHeadLeft), angle(kHeadDown) - angle(kHeadUp));
    if (!IsTurning())
        PostTurnNotification();
}
