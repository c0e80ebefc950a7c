/*
 * Drives the two eyes of a composed face, from where they should look down to the pixels shown.
 * Glances and looks are requests in a channel of their own, Gaze; the active one sets the eye
 * offsets, and a look works them out again at each update. SetEyeOffsets limits the offsets, and
 * PlaceEyes turns them, with the random jitter added, into a whole-pixel position and a cell of
 * the sub-pixel sheet. Limits, places and jitter ranges come from the face info given to Attach;
 * without it there is no jitter and looks leave the eyes alone.
 */
#include "app/actors/face_eyes.h"

#include "app/actors/face_info.h"
#include "engine/core/math_constants.h"
#include "engine/core/random.h"
#include "engine/core/ventrix.h"

#include <algorithm>
#include <cmath>

// Gives a whole number from min to max, both included, or min when the range is empty or reversed.
// For -2 to 2 the span is 5: a draw of 0 gives -2, and the top draw gives 32767 * 5 / 32768 = 4,
// which is 2. The product is taken in 64 bits so that a wide range does not overflow.
int RandomInRange(GRandom& random, int min, int max) {
    if (max <= min)
        return min;
    // Scaled by 32768, not 32767: the top draw must not land one past max.
    const long long span = static_cast<long long>(max) - min + 1;
    return min + static_cast<int>(random.Next() * span / (GRandom::kMax + 1));
}

// The queue of glances and looks, kept apart from the layer's own requests. It moves the eyes
// through the FaceEyes that owns it and centres them when a glance or look ends.
class FaceEyes::Gaze : public RequestChannel {
public:
    explicit Gaze(FaceEyes& eyes) : mEyes(eyes) {}

    void Notify(int code) override {
        RequestChannel::Notify(code);
        if (!IsActiveRequest(code))
            return;
        const RequestRef active = GetActive();
        if (active->mKind != Request::kGlance)
            return;
        auto* g = static_cast<GlanceRequest*>(active.Get());
        if (g->mHasNext) {
            // The second half of a glance from one point to another.
            const int end = g->mEndTime;
            // Cleared first, so that the next end heard for this request goes on to Rest instead
            // of repeating the second half.
            g->mHasNext = false;
            g->mLeft = g->mNextLeft;
            g->mRight = g->mNextRight;
            // Timed from the end of the first half, not from when this is heard.
            g->mDuration = g->mNextDuration;
            g->mEndTime = Request::EndAfter(end, g->mNextDuration);
            // Armed again under the same id: the channel hears the end of the second half just as
            // it heard the first.
            g->mDoneNotification.Set(this, g->mId);
            mEyes.SetEyeOffsets(g->mLeft, g->mRight, false);
            return;
        }
        Rest();
    }

protected:
    void Start(const RequestRef& request) override {
        // A look needs nothing here, as its Update moves the eyes. A glance is restarted so that
        // its time runs from now and not from when it was queued.
        if (request->mKind == Request::kGlance) {
            auto* g = static_cast<GlanceRequest*>(request.Get());
            g->Restart(g->mDuration);
            mEyes.SetEyeOffsets(g->mLeft, g->mRight, false);
            mEyes.ResetJitterTimer();
        }
    }
    void Interrupt(const RequestRef& request, int) override {
        // Both kinds give way at once whatever the urgency, since there is no animation to wind
        // down.
        if (request->mKind == Request::kGlance || request->mKind == Request::kLook)
            Rest();
        else
            mEyes.ResetJitterTimer();
    }
    void RaiseUrgency(const RequestRef& request, int, int newUrgency) override {
        Interrupt(request, newUrgency);
    }

private:
    void Rest() {
        // The eyes are centred before Advance: a glance that starts next sets its own offsets, and
        // centring afterwards would wipe them out.
        mEyes.SetEyeOffsets(GFloatPoint(), GFloatPoint(), false);
        Advance();
        mEyes.ResetJitterTimer();
    }
    FaceEyes& mEyes;
};

// The target is asked for its position each time, so a moving target is followed. When it gives no
// point the eyes stay where they are; when the point is out of reach for both eyes they return to
// the centre.
int LookRequest::Update(int now) {
    GVector3 point;
    if (mTarget && mEyes.mInfo && mTarget(point)) {
        GFloatPoint left, right;
        if (!mEyes.ComputeEyeOffsets(point, mScale, left, right))
            left = right = GFloatPoint();
        mEyes.SetEyeOffsets(left, right, false);
    }
    return Request::Update(now);
}

FaceEyes::FaceEyes(GRandom& random)
    : FaceLayer(CompositeNode::kGroup, CompositeNode::kNoClip), mRandom(random),
      mGaze(std::make_unique<Gaze>(*this)) {
    mLeftNode = AddChild(std::make_unique<CompositeNode>(0, 0));
    mRightNode = AddChild(std::make_unique<CompositeNode>(0, 0));
}

// Defined here because Gaze is a complete type only in this file, and deleting it needs the full
// type.
FaceEyes::~FaceEyes() = default;

RequestChannel& FaceEyes::GetGaze() {
    return *mGaze;
}

bool FaceEyes::Attach(Actor* actor, const RefHolder<FaceInfo>& info) {
    // When the actor is taken away the gaze is stopped before the base class handles the change,
    // so its requests end while the old face is still attached.
    if (actor == nullptr && mActor != nullptr)
        mGaze->ClearPendingAndStop(2, GNotification());
    FaceLayer::Attach(actor, info);
    mLeft = mRight = EyeSprite();
    mLeftNode->SetSprite(0);
    mRightNode->SetSprite(0);
    if (actor == nullptr || !info || info->mEyes.mLeftEyeName.empty() ||
        info->mEyes.mRightEyeName.empty())
        return true;
    const float s = info->mEyes.mEyeSeparation / 2.0f;
    const float r = info->mEyes.mHeadRadius;
    // The eyes sit on a sphere of the head's radius, half the separation to each side. A
    // separation of 6 and a radius of 5 give s = 3 and z = 4. A separation wider than the head
    // would make the root's argument negative, so it is held at 0.
    const float z = std::sqrt(std::max(r * r - s * s, 0.0f));
    mEyePos[0] = GVector3(-s, 0.0f, z);
    mEyePos[1] = GVector3(s, 0.0f, z);
    SetEyeSprites(info->mEyes.mLeftEyeName.c_str(), info->mEyes.mRightEyeName.c_str());
    // Forced, because the offsets may equal those left from the last face while the nodes still
    // have to be placed for this one.
    SetEyeOffsets(GFloatPoint(), GFloatPoint(), true);
    return true;
}

void FaceEyes::SetEyeSprite(int part, const EyeSprite& sprite) {
    EyeSprite& eye = part == kFaceLeftEye ? mLeft : mRight;
    CompositeNode& node = GetEyeNode(part);
    eye = sprite;
    GPoint at;
    if (mInfo)
        at = part == kFaceLeftEye ? mInfo->mEyes.mLeftEyeOffset : mInfo->mEyes.mRightEyeOffset;
    // This is the resting place of the eye, without gaze or jitter; SetEyeSprites calls PlaceEyes
    // afterwards to add them.
    node.SetRect(GRect(at.x, at.y, at.x + sprite.cell.cx, at.y + sprite.cell.cy));
    node.SetSprite(sprite.sprite);
}

void FaceEyes::SetEyeSprites(const char* left, const char* right) {
    bool changed = false;
    for (int part : {kFaceLeftEye, kFaceRightEye}) {
        const char* name = part == kFaceLeftEye ? left : right;
        // A null name leaves that eye as it is, which is how ShowSprite changes a single eye.
        if (name == nullptr || !mEyeSource)
            continue;
        const EyeSprite sprite = mEyeSource(name);
        const EyeSprite& current = part == kFaceLeftEye ? mLeft : mRight;
        // An eye that cannot be loaded keeps its present sprite, and one already shown needs no
        // new placing.
        if (sprite.sprite == 0 || sprite.sprite == current.sprite)
            continue;
        SetEyeSprite(part, sprite);
        changed = true;
    }
    if (changed)
        PlaceEyes();
}

void FaceEyes::ShowSprite(int part, const char* name, const GBlitFx*) {
    if (part == kFaceRightEye)
        SetEyeSprites(nullptr, name);
    else if (part == kFaceLeftEye)
        SetEyeSprites(name, nullptr);
}

void FaceEyes::PreloadSprite(const char* name) {
    if (name != nullptr && *name != '\0' && mEyeSource)
        mEyeSource(name);
}

void FaceEyes::LockSprite(const char* name) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || name == nullptr || *name == '\0' || !mEyeSource)
        return;
    const EyeSprite eye = mEyeSource(name);
    if (eye.sprite == 0)
        return;
    engine->LockSprite(eye.sprite);
    // The handle is kept with the name so that UnlockSprite releases the very sprite locked here.
    // Locking a name twice adds two entries, and each unlock takes away one.
    mLockedSprites.emplace_back(name, eye.sprite);
}

void FaceEyes::UnlockSprite(const char* name) {
    Ventrix* engine = GetEngine();
    const auto it =
        std::find_if(mLockedSprites.begin(), mLockedSprites.end(),
                     [&](const auto& locked) { return name != nullptr && locked.first == name; });
    if (it == mLockedSprites.end())
        return;
    if (engine != nullptr)
        engine->UnlockSprite(it->second);
    mLockedSprites.erase(it);
}

void FaceEyes::RestoreSprite(int part) {
    if (!mInfo)
        return;
    ShowSprite(
        part,
        (part == kFaceLeftEye ? mInfo->mEyes.mLeftEyeName : mInfo->mEyes.mRightEyeName).c_str(),
        nullptr);
}

void FaceEyes::SetEyeOffsets(GFloatPoint left, GFloatPoint right, bool force) {
    GFloatPoint limit(2.0f, 2.0f);
    GFloatPoint leftBias, rightBias;
    if (mInfo) {
        limit = mInfo->mEyes.mMaxLookDistance;
        leftBias = mInfo->mEyes.mLeftEyeBias;
        rightBias = mInfo->mEyes.mRightEyeBias;
    }
    auto clamp = [&](GFloatPoint p, GFloatPoint bias) {
        // The bias is added after the limit, so it can carry an eye past it: with a limit of 2 and
        // a bias of 0.5, an offset of 3 becomes 2.5.
        return GFloatPoint(std::clamp(p.x, -limit.x, limit.x) + bias.x,
                           std::clamp(p.y, -limit.y, limit.y) + bias.y);
    };
    left = clamp(left, leftBias);
    right = clamp(right, rightBias);
    auto same = [](GFloatPoint a, GFloatPoint b) {
        return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
    };
    // Looks come through here at every update; without this check the nodes would be placed again
    // even when the target stands still.
    if (!force && same(left, mLeftOffset) && same(right, mRightOffset))
        return;
    mLeftOffset = left;
    mRightOffset = right;
    PlaceEyes();
}

namespace {

// The whole pixel and the sub-pixel step of a coordinate, with the jitter's steps added.
void Split(float v, int n, int jitter, int& whole, int& step) {
    // A cast cuts toward zero, so negative values are first moved down to get the pixel below. For
    // v = -0.25 and n = 4, whole is -1 and step is 3; a jitter of 2 makes step 5, which the loops
    // below turn into whole 0 and step 1.
    whole = static_cast<int>(v >= 0.0f ? v : v - 0.999f);
    step = static_cast<int>((v - static_cast<float>(whole)) * static_cast<float>(n));
    step += jitter;
    // With n at 0 the loops would change step by nothing and could run for ever.
    if (n < 1)
        n = 1;
    while (step >= n) {
        step -= n;
        ++whole;
    }
    while (step < 0) {
        step += n;
        --whole;
    }
}

} // namespace

void FaceEyes::PlaceEyes() {
    for (int part : {kFaceLeftEye, kFaceRightEye}) {
        const EyeSprite& eye = part == kFaceLeftEye ? mLeft : mRight;
        const GFloatPoint v = part == kFaceLeftEye ? mLeftOffset : mRightOffset;
        int ix = 0, fx = 0, iy = 0, fy = 0;
        // The whole part moves the node and the step picks the cell. With 4 columns of 16 pixels,
        // an offset of 1.5 moves the eye 1 pixel right and shows the cell that starts at x = 32.
        Split(v.x, eye.columns, mJitter.x, ix, fx);
        Split(v.y, eye.rows, mJitter.y, iy, fy);
        CompositeNode& node = GetEyeNode(part);
        GPoint at;
        if (mInfo)
            at = part == kFaceLeftEye ? mInfo->mEyes.mLeftEyeOffset : mInfo->mEyes.mRightEyeOffset;
        const int w = eye.cell.cx, h = eye.cell.cy;
        node.SetRect(GRect(at.x + ix, at.y + iy, at.x + ix + w, at.y + iy + h));
        node.SetSourceRect(GRect(fx * w, fy * h, w + fx * w, h + fy * h));
    }
}

void FaceEyes::ComputeEyeAngles(const GVector3& t, float yaw[2], float pitch[2]) const {
    // The least depth used for a point, in front or behind. Without it a point close to the eyes
    // would swing the angles wildly, and the two eyes apart.
    const float m = 1.5f * (mInfo ? mInfo->mEyes.mHeadRadius : 4.0f);
    for (int i = 0; i < 2; ++i) {
        const GVector3& e = mEyePos[i];
        float dz = t.z - e.z;
        if (std::fabs(dz) < m)
            dz = dz < 0.0f ? -m : m;
        yaw[i] = std::atan2(t.x - e.x, dz);
        pitch[i] = -std::atan2(-(t.y - e.y), dz);
    }
    const float half = kPi / 2.0f;
    // The first eye decides for both. For a point straight behind the head the two yaws come out
    // near pi and -pi, which would turn the eyes opposite ways; here both become pi / 2.
    if (yaw[0] < -half)
        yaw[0] = yaw[1] = -half;
    else if (yaw[0] > half)
        yaw[0] = yaw[1] = half;
    for (int i = 0; i < 2; ++i) {
        // A point behind the head gives a pitch past the vertical. It is folded to the front with
        // its sign kept: 3.0 becomes about 0.14 and -3.0 about -0.14.
        if (pitch[i] > half)
            pitch[i] = kPi - pitch[i];
        else if (pitch[i] < -half)
            pitch[i] = -pitch[i] - kPi;
    }
}

// Turns a point into an offset for each eye in proportion to its angle: straight ahead gives 0,
// and the edge of the field of view gives the full look distance with the opposite sign of the
// angle.
bool FaceEyes::ComputeEyeOffsets(const GVector3& point, GFloatPoint scale, GFloatPoint& left,
                                 GFloatPoint& right) const {
    if (!mInfo)
        return false;
    float yaw[2], pitch[2];
    ComputeEyeAngles(point, yaw, pitch);
    const FaceEyesInfo& info = mInfo->mEyes;
    const float fx = info.mFieldOfView.x, fy = info.mFieldOfView.y;
    const float hx = fx / 2.0f, hy = fy / 2.0f;
    auto wrap = [](float a) {
        while (a > kPi)
            a -= 2.0f * kPi;
        while (a < -kPi)
            a += 2.0f * kPi;
        return a;
    };
    // The scale widens the angle let through to hx * scale on each side. At scale 1 the range is 0
    // to fx; at scale 2 it is -hx to fx + hx, so offsets can reach twice the look distance, which
    // SetEyeOffsets then limits.
    const float bx = -hx * (scale.x - 1.0f), by = -hy * (scale.y - 1.0f);
    GFloatPoint out[2];
    bool clamped[2];
    for (int i = 0; i < 2; ++i) {
        const float ax = wrap(hx - yaw[i]), ay = wrap(hy - pitch[i]);
        // The bounds are put in order because std::clamp requires the lower one first.
        const float cx = std::clamp(ax, std::min(bx, fx - bx), std::max(bx, fx - bx));
        const float cy = std::clamp(ay, std::min(by, fy - by), std::max(by, fy - by));
        clamped[i] = cx != ax;
        out[i] = GFloatPoint(
            hx > 0.0f ? cx * info.mMaxLookDistance.x / hx - info.mMaxLookDistance.x : 0.0f,
            hy > 0.0f ? cy * info.mMaxLookDistance.y / hy - info.mMaxLookDistance.y : 0.0f);
    }
    // The eye at +s is the face's left eye as the image shows it.
    left = out[1];
    right = out[0];
    // Only the horizontal limit counts, and one eye within it is enough; a point too high or too
    // low still gives offsets.
    return !clamped[0] || !clamped[1];
}

bool FaceEyes::IsInView(const GVector3& point, GFloatPoint field, GFloatPoint* excess) const {
    float yaw[2], pitch[2];
    ComputeEyeAngles(point, yaw, pitch);
    const float hx = field.x / 2.0f, hy = field.y / 2.0f;
    // Gives how far the farther eye is past the nearest edge, signed by side, and 0 when both are
    // within. With h = 0.5, angles of 0.7 and 0.6 give 0.2, and -0.7 and -0.6 give -0.2.
    auto over = [](const float a[2], float h) {
        if (a[0] > h || a[1] > h)
            return std::max(a[0], a[1]) - h;
        if (a[0] < -h || a[1] < -h)
            return std::min(a[0], a[1]) + h;
        return 0.0f;
    };
    const GFloatPoint e(over(yaw, hx), over(pitch, hy));
    if (excess != nullptr)
        *excess = e;
    return e.x == 0.0f && e.y == 0.0f;
}

void FaceEyes::Glance(GFloatPoint left, GFloatPoint right, int duration, int priority,
                      const GNotification& notification) {
    GFloatPoint limit = mInfo ? mInfo->mEyes.mMaxLookDistance : GFloatPoint(2.0f, 2.0f);
    // The arguments are percentages of the look distance, with the sign turned round: 50 with a
    // limit of 4 gives -2.
    const GFloatPoint l(-left.x * limit.x * 0.01f, -left.y * limit.y * 0.01f);
    const GFloatPoint r(-right.x * limit.x * 0.01f, -right.y * limit.y * 0.01f);
    const RequestRef active = mGaze->GetActive();
    // A glance without a waiter takes over the running one, but not one that has finished:
    // its end is already on its way to the channel and would end the glance taken over too.
    if (notification.m_Target == 0 && active && active->mKind == Request::kGlance &&
        active->mDoneNotification.m_Target != 0) {
        auto* g = static_cast<GlanceRequest*>(active.Get());
        g->mLeft = l;
        g->mRight = r;
        // A glance taken over may have had a second half of its own, which must not follow the new
        // one.
        g->mHasNext = false;
        g->Restart(duration);
        g->mDoneNotification.Set(mGaze.get(), g->mId);
        SetEyeOffsets(l, r, false);
        return;
    }
    RequestEntry e;
    e.request = RequestRef(new GlanceRequest(l, r, duration));
    e.priority = priority;
    e.notification = notification;
    mGaze->Submit(std::move(e));
}

void FaceEyes::GlanceAt(float xPercent, float yPercent, int duration, int priority,
                        const GNotification& notification) {
    Glance(GFloatPoint(xPercent, yPercent), GFloatPoint(xPercent, yPercent), duration, priority,
           notification);
}

void FaceEyes::GlanceFromTo(GFloatPoint from, GFloatPoint to, int duration, int priority,
                            const GNotification& notification) {
    // A duration below 2 cannot be split, since its first half would be 0.
    if (from == to || duration < 2) {
        Glance(from, from, duration, priority, notification);
        return;
    }
    GFloatPoint limit = mInfo ? mInfo->mEyes.mMaxLookDistance : GFloatPoint(2.0f, 2.0f);
    const GFloatPoint second(-to.x * limit.x * 0.01f, -to.y * limit.y * 0.01f);
    if (notification.m_Target != 0) {
        // A waited glance is a request of its own that carries both halves, so its end is
        // the end of the second.
        const GFloatPoint first(-from.x * limit.x * 0.01f, -from.y * limit.y * 0.01f);
        auto* g = new GlanceRequest(first, first, duration / 2);
        g->mHasNext = true;
        g->mNextLeft = g->mNextRight = second;
        // The second half takes the odd unit, so the halves add up to the whole: 5 becomes 2 and
        // 3.
        g->mNextDuration = duration - duration / 2;
        RequestEntry e;
        e.request = RequestRef(g);
        e.priority = priority;
        e.notification = notification;
        mGaze->Submit(std::move(e));
        return;
    }
    // Without a waiter the first half may take over a running glance, so the second half is added
    // afterwards to the glance that is then active.
    Glance(from, from, duration / 2, priority, GNotification());
    const RequestRef active = mGaze->GetActive();
    if (!active || active->mKind != Request::kGlance)
        return;
    auto* g = static_cast<GlanceRequest*>(active.Get());
    g->mHasNext = true;
    g->mNextLeft = g->mNextRight = second;
    g->mNextDuration = duration - duration / 2;
}

void FaceEyes::Look(HeadPointSource target, bool shortField, int priority) {
    GFloatPoint scale(1.0f, 1.0f);
    if (shortField && mInfo && mInfo->mEyes.mShortFieldOfView.x > 0.0f &&
        mInfo->mEyes.mShortFieldOfView.y > 0.0f)
        scale = GFloatPoint(mInfo->mEyes.mFieldOfView.x / mInfo->mEyes.mShortFieldOfView.x,
                            mInfo->mEyes.mFieldOfView.y / mInfo->mEyes.mShortFieldOfView.y);
    const RequestRef active = mGaze->GetActive();
    // A look already running is given the new target in place, so the eyes pass straight to it
    // without resting in between. It keeps the priority it was submitted with.
    if (active && active->mKind == Request::kLook) {
        auto* look = static_cast<LookRequest*>(active.Get());
        look->mTarget = std::move(target);
        look->mScale = scale;
        return;
    }
    RequestEntry e;
    e.request = RequestRef(new LookRequest(*this, std::move(target), scale));
    e.priority = priority;
    mGaze->Submit(std::move(e));
}

void FaceEyes::EndLook() {
    const RequestRef active = mGaze->GetActive();
    if (active && active->mKind == Request::kLook)
        mGaze->Stop(0, GNotification());
}

void FaceEyes::SetJitterDisabled(bool disabled) {
    if (disabled == mJitterDisabled)
        return;
    ResetJitterTimer();
    mJitterDisabled = disabled;
    // Takes away the jitter now in the offsets; otherwise the eyes would stay frozen a little off
    // their place.
    if (disabled)
        Jitter(true);
}

void FaceEyes::Jitter(bool atRest) {
    GPoint j;
    if (!atRest && mInfo) {
        const GPoint m = mInfo->mEyes.mMaxJitterDistance;
        // Jitter counts steps of the sub-pixel sheet, not pixels: 1 step with 4 columns is a
        // quarter of a pixel.
        j.x = RandomInRange(mRandom, -m.x, m.x);
        j.y = RandomInRange(mRandom, -m.y, m.y);
    }
    SetJitter(j);
}

void FaceEyes::SetJitter(GPoint jitter) {
    if (jitter == mJitter)
        return;
    mJitter = jitter;
    PlaceEyes();
}

int FaceEyes::RandomIn(GPoint range) {
    return RandomInRange(mRandom, range.x, range.y);
}

void FaceEyes::UpdateActive(int now) {
    FaceLayer::UpdateActive(now);
    // The gaze has a queue of its own that the layer's update does not reach, so it is driven from
    // here.
    mGaze->UpdateActive(now);
    if (!mInfo || mNextJitter >= now)
        return;
    // As with blinks, a timer at 0 only picks the first time, and the eyes do not jump on the
    // first update.
    if (mNextJitter != 0 && !mJitterDisabled)
        Jitter(false);
    mNextJitter = now + RandomIn(mInfo->mEyes.mJitterFrequency);
}
