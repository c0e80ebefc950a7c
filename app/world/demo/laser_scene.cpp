/*
 * Runs a room of five rotating heads whose beams are cut at the nearest thing they hit. BuildHeads
 * loads the models and works out five headings for each head. A script call reaches StartTurn,
 * which starts a delay timer and a character animation side by side; the timer's code then starts
 * the rotation, OnUpdate moves it on frame by frame and EndRotation snaps it to its target. The
 * script's notification waits in mExternalNotify until FinishTurnIfDone finds timer, rotation and
 * animation all over. These steps share currHead, where -1 means that no head is rotating.
 */
#include "app/world/demo/laser_scene.h"

#include "app/anim/animator.h"
#include "app/ui/layer.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/stage/scene_data.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/report_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/core/timer.h"
#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
GRuntimeClass* const kLaserSceneBases[] = {&Scene::sRuntimeClass, &GNotifyTarget::sRuntimeClass};

// Builds through the load constructor, while the maker in puzzle_rooms.cpp uses the default one;
// neither constructor sets up the heads itself.
void* MakeLaserScene() {
    return new LaserScene(Control::LoadPath{});
}

// Where the heads stand in the room, heads 1 to 5.
constexpr float kHeadPositions[LaserScene::kHeadCount][3] = {{77.026f, 51.944f, 124.426f},
                                                             {127.718f, 51.944f, -19.289f},
                                                             {5.607f, 51.944f, -110.376f},
                                                             {-118.223f, 51.944f, -22.235f},
                                                             {-72.012f, 51.944f, 121.967f}};
constexpr float kBeamHeight = 57.0f;
// Length of the test ray, and of a beam that meets nothing.
constexpr float kBeamReach = 1000.0f;
// The beam model starts this far out of its head.
constexpr float kBeamOffset = 3.0f;
constexpr float kBeamWidth = 0.2f;
constexpr float kBeamUnit = 0.01f;

// In constant time: a heading from a save or a long rotation may be many turns away, where
// taking off a turn at a time would never end (a huge float minus a turn is the same float).
float Wrapped(float angle) {
    // fmod of an infinity or a NaN is a NaN, which would spread into the model transforms, so such
    // an angle becomes 0.
    if (!std::isfinite(angle))
        return 0.0f;
    // The remainder keeps the sign of the angle: 7.0 gives 0.717, while -1.0 stays -1.0 until the
    // added turn makes it 5.283.
    float wrapped = std::fmod(angle, LaserScene::kTwoPi);
    if (wrapped < 0.0f)
        wrapped += LaserScene::kTwoPi;
    // A tiny negative remainder plus a turn rounds up to a whole turn.
    return wrapped < LaserScene::kTwoPi ? wrapped : 0.0f;
}

// Angle 0 looks along +z and a quarter turn along +x, which matches the atan2(d.x, d.z) in
// BuildHeads. With y at 0 the beams run level.
GVector3 Direction(float angle) {
    return GVector3(std::sin(angle), 0.0f, std::cos(angle));
}

GMatrix Placed(float angle, const GVector3& at) {
    GMatrix m;
    m.RotateY(angle);
    m.Translate(at);
    return m;
}

// Without an animator the notification is sent from here, so a turn that waits for kTurnAnimCode
// is not left hanging.
void StartAnimation(const char* name, const GNotification& notify) {
    if (Animator* animator = GetAnimator())
        animator->StartAnimationByName(name, false, notify, true, true, false);
    else if (GNotification posted = notify; posted.IsValid())
        posted.Send();
}

// The engine's ray tests in the current room.
class EngineRays : public LaserRays {
public:
    explicit EngineRays(const LaserScene& scene) : mScene(scene) {}
    // On false, distance keeps its old value, so a caller may read it only after true.
    bool HitScene(const GVector3& start, const GVector3& end, float& distance) override {
        Ventrix* engine = GetEngine();
        const SceneData* data = mScene.GetSceneData();
        GVector3 hit;
        if (engine == nullptr || data == nullptr ||
            !render::RayTestScene(*engine, data->mCurScene, start, end, nullptr, 0, &hit, nullptr,
                                  nullptr, nullptr, nullptr))
            return false;
        distance = (hit - start).Length();
        return true;
    }
    bool HitModel(std::uint32_t model, const GVector3& start, const GVector3& end,
                  float& distance) override {
        Ventrix* engine = GetEngine();
        GVector3 hit;
        std::uint32_t picked = 0;
        if (engine == nullptr || model == 0 ||
            render::PickModel(*engine, &picked, &model, 1, start, end, &hit) == 0)
            return false;
        distance = (hit - start).Length();
        return true;
    }

private:
    const LaserScene& mScene;
};
} // namespace

GRuntimeClass LaserScene::sRuntimeClass("LaserScene", 1, sizeof(LaserScene),
                                        GRuntimeClass::kDefaultOrder, &MakeLaserScene,
                                        &LaserScene::PersistMembers, nullptr, 2, kLaserSceneBases,
                                        &DeleteInstance<LaserScene>);

LaserScene::LaserScene() {
    sRuntimeClass.AddInstance(this);
}

LaserScene::LaserScene(Control::LoadPath path)
    : Scene(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

LaserScene::~LaserScene() {
    ReleaseTimer();
    sRuntimeClass.RemoveInstance(this);
}

void LaserScene::SetRays(std::unique_ptr<LaserRays> rays) {
    mRays = std::move(rays);
}

// Made on first use, and again after SetRays was given null.
LaserRays& LaserScene::Rays() {
    if (mRays == nullptr)
        mRays = std::make_unique<EngineRays>(*this);
    return *mRays;
}

void LaserScene::SetupCamera() {
    // The room keeps the camera where its scripts put it: no boundaries, no default angle.
    const WorldRoots& roots = GetWorldRoots();
    if (roots.camera() == nullptr || mpSceneData == nullptr) {
        Scene::SetupCamera();
        return;
    }
    roots.camera()->SetScene(mpSceneData);
    roots.camera()->SetFOV(mpSceneData->mDefaultFOV);
}

void LaserScene::OnLoaded() {
    BuildHeads();
}

void LaserScene::OnUnloading() {
    ReleaseTimer();
}

// Clearing the pointer lets a second call do nothing: unloading, the destructor, BuildHeads and a
// load each come here.
void LaserScene::ReleaseTimer() {
    if (mpLocalTimer == nullptr)
        return;
    mpLocalTimer->Stop();
    mpLocalTimer->Delete();
    mpLocalTimer = nullptr;
}

// Works in separate passes because a heading aims at another head or at the centre, so every
// beamStart must be known before the first heading is computed.
void LaserScene::BuildHeads() {
    currHead = -1;
    // Matches the hidden beams and the "cs2lasersOff" animation below, so the first "toggleLasers"
    // lights them.
    lasersOn = false;
    Ventrix* engine = GetEngine();
    GVector3 sum;
    for (int k = 0; k < kHeadCount; ++k) {
        LaserHead& head = mHeads[static_cast<std::size_t>(k)];
        char name[32];
        // k counts from 0 and the model names from 1: k = 0 loads "cs2laser_01" and "cs2head01".
        std::snprintf(name, sizeof name, "cs2laser_0%d", k + 1);
        head.beam = engine != nullptr ? engine->LoadModel(name, -1, false) : 0;
        std::snprintf(name, sizeof name, "cs2head0%d", k + 1);
        head.model = engine != nullptr ? engine->LoadModel(name, -1, false) : 0;
        if (engine != nullptr && head.beam != 0)
            render::SetModelVisible(*engine, head.beam, false);
        head.headPos = GVector3(kHeadPositions[k][0], kHeadPositions[k][1], kHeadPositions[k][2]);
        head.beamStart = GVector3(head.headPos.x, kBeamHeight, head.headPos.z);
        // Slots 0 to 4 hold the heads and the last slot the "Wre" model; UpdateBeam tests a beam
        // against all of them but its own head.
        hitmodels[static_cast<std::size_t>(k)] = head.model;
        sum = sum + head.beamStart;
    }
    FlagMgr* flags = GetFlagMgr();
    // True only when flags is not null, which the branch in the loop relies on.
    const bool setUp = flags != nullptr && flags->GetIntVariable(kSetUpVariable) != 0;
    for (int k = 0; k < kHeadCount; ++k) {
        LaserHead& head = mHeads[static_cast<std::size_t>(k)];
        if (setUp) {
            // A variable out of range (an old or damaged save) puts the head at the centre.
            const int turn = flags->GetIntVariable(kFirstTurnVariable + k);
            head.turn = turn >= 0 && turn < LaserHead::kTurns ? turn : 2;
        } else {
            head.turn = 2;
            if (flags != nullptr)
                flags->SetIntVariable(kFirstTurnVariable + k, 2);
        }
    }
    if (flags != nullptr)
        flags->SetIntVariable(kSetUpVariable, 1);
    // The mean of the five beam starts, about (4.02, 57, 18.90).
    const GVector3 centre = sum * 0.2f;
    // Turn position j aims at the head j + 1 places round, the centre for 2.
    constexpr int kAimOffset[LaserHead::kTurns] = {1, 2, 0, 3, 4};
    // The index wraps round the ring: for h = 3, position 1 aims at (3 + 2) % 5 = 0 and position 4
    // at (3 + 4) % 5 = 2.
    for (int h = 0; h < kHeadCount; ++h) {
        LaserHead& head = mHeads[static_cast<std::size_t>(h)];
        for (int j = 0; j < LaserHead::kTurns; ++j) {
            const GVector3 target =
                j == 2
                    ? centre
                    : mHeads[static_cast<std::size_t>((h + kAimOffset[j]) % kHeadCount)].beamStart;
            const GVector3 d = target - head.beamStart;
            // The result lies between -pi and pi; StartHeadMotion wraps it into 0 to two pi before
            // it is used for a rotation.
            head.heading[static_cast<std::size_t>(j)] = std::atan2(d.x, d.z);
        }
        PlaceHead(h, head.heading[static_cast<std::size_t>(head.turn)]);
    }
    hitmodels[kHeadCount] = engine != nullptr ? engine->LoadModel("Wre", -1, false) : 0;
    ReleaseTimer();
    // Only created here; StartTurn gives it a period and a notification and starts it.
    mpLocalTimer = new Timer();
    StartAnimation("cs2lasersOff", GNotification());
}

// Moves the model only and leaves turn and heading alone. The index is not checked, so callers
// must pass 0 to 4.
void LaserScene::PlaceHead(int head, float angle) {
    Ventrix* engine = GetEngine();
    const LaserHead& h = mHeads[static_cast<std::size_t>(head)];
    if (engine != nullptr && h.model != 0)
        render::SetModelTransform(*engine, h.model, Placed(angle, h.headPos), -1);
}

void LaserScene::CallSceneFunction(const std::string& name, const GNotification& notify) {
    // The length test comes first because characters 4 and 5 are read below. "turnL3" turns head
    // index 2 left; "turnL6" falls through to the base class.
    if (name.size() >= 6 && StrEqualNoCase(name.c_str(), "turn", 4)) {
        const char direction = name[4];
        const char digit = name[5];
        const bool left = direction == 'L' || direction == 'l';
        const bool right = direction == 'R' || direction == 'r';
        if ((left || right) && digit >= '1' && digit <= '5') {
            // StartTurn may first complete an earlier turn, and that can set the solved flag.
            // Clearing the flag afterwards makes sure that it is not left set while the new turn
            // moves a head out of place.
            StartTurn(notify, left, digit - '1');
            if (FlagMgr* flags = GetFlagMgr();
                flags != nullptr && flags->IsGameFlagSet(kSolvedFlag))
                flags->SetGameFlag(kSolvedFlag, false);
            return;
        }
    }
    if (EqualNoCase(name, "toggleLasers")) {
        StopSwitchAnimation();
        lasersOn = !lasersOn;
        ShowBeams();
        // Notify does nothing with kSwitchAnimCode; it only lets StopSwitchAnimation find this
        // animation again. The script's own notification goes out at once, without waiting for the
        // animation.
        StartAnimation(lasersOn ? "cs2lasersOn" : "cs2lasersOff",
                       GNotification(static_cast<GNotifyTarget*>(this), kSwitchAnimCode));
        GNotification posted = notify;
        if (posted.IsValid())
            posted.Send();
        return;
    }
    Scene::CallSceneFunction(name, notify);
}

void LaserScene::ShowBeams() {
    Ventrix* engine = GetEngine();
    for (int h = 0; h < kHeadCount; ++h) {
        // Computed even when the beams are being hidden. When they are lit, the first frame
        // already has the right length, since OnUpdate skips beams that are off.
        UpdateBeam(h);
        const LaserHead& head = mHeads[static_cast<std::size_t>(h)];
        if (engine != nullptr && head.beam != 0)
            render::SetModelVisible(*engine, head.beam, lasersOn);
    }
}

void LaserScene::StopSwitchAnimation() {
    // Two switches' animations playing on together end on the same frame when they started in
    // the same one, and the engine, not the order of the switches, would then say whether the
    // lenses end lit. The start-up animation has no mark and plays on: the entering script's
    // switch follows it, and it is part of how the room opens.
    Animator* animator = GetAnimator();
    if (animator == nullptr)
        return;
    const GNotification mark(static_cast<GNotifyTarget*>(this), kSwitchAnimCode);
    // Stopping a record can change the list, so each round searches from the beginning instead of
    // keeping the iterator. The loop ends when no record carries the mark.
    for (;;) {
        const auto& records = animator->GetRecords();
        auto it = std::find_if(records.begin(), records.end(), [&](const auto& record) {
            return !record->mbIsMorph && record->mExtNotify == mark;
        });
        if (it == records.end())
            return;
        animator->StopRecord(false, (*it)->mHandle, 0xFFFF, false);
    }
}

void LaserScene::StartTurn(const GNotification& notify, bool left, int head) {
    // A turn asked for while another runs finishes that one first, and its script goes on.
    if (mpLocalTimer != nullptr && mpLocalTimer->mRunning) {
        // The earlier turn was still in its delay. Its motion is started here so that EndRotation
        // below can finish it, and its step is not lost.
        mpLocalTimer->Stop();
        StartHeadMotion();
    }
    EndRotation();
    // The earlier animation counts as over, or FinishTurnIfDone would hold back the earlier
    // script's notification, which is overwritten a few lines below.
    animFinished = true;
    FinishTurnIfDone();

    turnLeft = left;
    turnHead = std::clamp(head, 0, kHeadCount - 1);
    mExternalNotify = notify;
    // A scene restored from a save without a timer gets here with none.
    if (mpLocalTimer == nullptr)
        mpLocalTimer = new Timer();
    mpLocalTimer->mPeriod = kTurnDelay;
    mpLocalTimer->mNotify = GNotification(static_cast<GNotifyTarget*>(this), kTimerCode);
    if (Layer* layer = GetGameLayer())
        mpLocalTimer->SetParent(layer);
    mpLocalTimer->Start();
    // Must be set before StartAnimation, which may report the end straight away.
    animFinished = false;
    char name[32];
    // The animation is named after the position the head will reach: from 2, left gives
    // "WreCs2TrnHeadL3" and right "WreCs2TrnHeadR1". The head's own turn changes later, in
    // StartHeadMotion.
    const int next = NextTurn(mHeads[static_cast<std::size_t>(turnHead)].turn, left);
    std::snprintf(name, sizeof name, "WreCs2TrnHead%c%d", left ? 'L' : 'R', next);
    // An animation that cannot play still reports its end.
    StartAnimation(name, GNotification(static_cast<GNotifyTarget*>(this), kTurnAnimCode));
}

// Goes through zero where needed: left from 6.0 to 0.5 is 0.783, right from 0.5 to 6.0 is -0.783.
// Equal headings give a whole turn, not 0.
float LaserScene::TurnAngle(float from, float to, bool left) {
    from = Wrapped(from);
    to = Wrapped(to);
    if (left)
        return to > from ? to - from : to + kTwoPi - from;
    return to >= from ? to - kTwoPi - from : to - from;
}

// Takes over what StartTurn left in turnHead and turnLeft. The old heading has to be read before
// turn is stepped, and the new position goes to the game variable now, not when the head arrives.
void LaserScene::StartHeadMotion() {
    currHead = std::clamp(turnHead, 0, kHeadCount - 1);
    LaserHead& head = mHeads[static_cast<std::size_t>(currHead)];
    head.turn = std::clamp(head.turn, 0, LaserHead::kTurns - 1);
    currHeading = Wrapped(head.heading[static_cast<std::size_t>(head.turn)]);
    head.turn = NextTurn(head.turn, turnLeft);
    if (FlagMgr* flags = GetFlagMgr())
        flags->SetIntVariable(kFirstTurnVariable + currHead, head.turn);
    tgtHeading = Wrapped(head.heading[static_cast<std::size_t>(head.turn)]);
    // 0 marks the first frame, in which OnUpdate only notes the time and moves nothing.
    lastUpdate = 0;
    // The rate depends on the angle, so each rotation takes the same time: 1.0 radian gives
    // 0.00075 per time unit.
    turnRate = TurnAngle(currHeading, tgtHeading, turnLeft) / kRotationTime;
}

void LaserScene::Notify(int code) {
    if (code == kTimerCode) {
        // The delay is over, whoever says so (its timer, or a turn that cannot wait).
        if (mpLocalTimer != nullptr)
            mpLocalTimer->Stop();
        StartHeadMotion();
    } else if (code == kTurnAnimCode) {
        // The end of the animation also ends a rotation still under way. If the delay is still
        // running, FinishTurnIfDone sends nothing yet and the end of the rotation does it later.
        animFinished = true;
        EndRotation();
        FinishTurnIfDone();
    }
}

void LaserScene::EndRotation() {
    if (currHead < 0 || currHead >= kHeadCount) {
        currHead = -1;
        return;
    }
    // Takes the exact target, so rounding from the single steps does not build up.
    currHeading = tgtHeading;
    PlaceHead(currHead, currHeading);
    currHead = -1;
    // The positions changed when the motion began, but the test waits until the head has arrived,
    // so the flag is not set during the rotation.
    if (IsSolved())
        if (FlagMgr* flags = GetFlagMgr())
            flags->SetGameFlag(kSolvedFlag, true);
}

void LaserScene::FinishTurnIfDone() {
    if (!animFinished || currHead >= 0)
        return;
    // During the delay currHead is still -1, so only the running timer shows that a rotation is to
    // come.
    if (mpLocalTimer != nullptr && mpLocalTimer->mRunning)
        return;
    if (mExternalNotify.IsValid())
        mExternalNotify.Send();
    // Cleared so that later calls do not send the same notification twice.
    mExternalNotify.Clear();
}

// Position 1 aims two places round and position 3 three places, so all heads on 1 link 0, 2, 4, 1,
// 3 into a star. A mix of 1 and 3 does not count.
bool LaserScene::IsSolved() const {
    const int turn = mHeads[0].turn;
    if (turn != 1 && turn != 3)
        return false;
    for (const LaserHead& head : mHeads)
        if (head.turn != turn)
            return false;
    return true;
}

void LaserScene::OnUpdate(int time) {
    Scene::OnUpdate(time);
    // Uses the heading the last frame left, the same one PlaceHead takes just below.
    if (lasersOn)
        for (int h = 0; h < kHeadCount; ++h)
            UpdateBeam(h);
    if (currHead < 0 || currHead >= kHeadCount)
        return;
    PlaceHead(currHead, currHeading);
    const auto now = static_cast<std::uint32_t>(time);
    // The unsigned difference stays right when the clock wraps. A 16-unit frame at a rate of
    // 0.00075 turns the head by 0.012.
    const float step = lastUpdate != 0 ? static_cast<float>(now - lastUpdate) * turnRate : 0.0f;
    lastUpdate = now;
    // What is left is measured the way the head turns, so a long frame never carries it past
    // the target into another round.
    const float left = TurnAngle(currHeading, tgtHeading, turnLeft);
    // Compares sizes because both values are negative on a right turn: a step of -0.05 with -0.03
    // left ends it. An equal step must end it too, since TurnAngle would measure a whole turn from
    // the target.
    if (std::fabs(step) >= std::fabs(left) || left == 0.0f) {
        EndRotation();
        FinishTurnIfDone();
        return;
    }
    currHeading = Wrapped(currHeading + step);
}

void LaserScene::UpdateBeam(int head) {
    if (head < 0 || head >= kHeadCount)
        return;
    ++mBeamUpdates;
    const LaserHead& h = mHeads[static_cast<std::size_t>(head)];
    // The rotating head's turn already names its target, so its beam follows currHeading instead;
    // otherwise it would jump ahead of the head.
    const float angle =
        head == currHead
            ? currHeading
            : h.heading[static_cast<std::size_t>(std::clamp(h.turn, 0, LaserHead::kTurns - 1))];
    const GVector3 direction = Direction(angle);
    const GVector3 end = h.beamStart + direction * kBeamReach;
    float length = kBeamReach;
    float distance = 0.0f;
    if (Rays().HitScene(h.beamStart, end, distance))
        length = distance;
    // The nearest hit wins: with a wall at 300 and a head at 180 the beam is 180 long. The beam's
    // own head is skipped because the ray starts at its position, and 0 is a model that did not
    // load.
    for (std::uint32_t model : hitmodels) {
        if (model == 0 || model == h.model)
            continue;
        if (Rays().HitModel(model, h.beamStart, end, distance) && distance < length)
            length = distance;
    }
    // Stored before the engine is needed, so GetBeamLength also works without one.
    mBeamLength[static_cast<std::size_t>(head)] = length;
    Ventrix* engine = GetEngine();
    if (engine == nullptr || h.beam == 0)
        return;
    GMatrix m;
    // The model begins kBeamOffset out, so that part is taken off to let it end at the hit: a
    // length of 303 gives a scale of 3.0. Scaling comes before the rotation because it is along
    // the model's own z.
    m.Scale(kBeamWidth, kBeamWidth, (length - kBeamOffset) * kBeamUnit);
    m.RotateY(angle);
    m.Translate(h.beamStart + direction * kBeamOffset);
    render::SetModelTransform(*engine, h.beam, m, -1);
}
