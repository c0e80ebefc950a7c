// Look-at component texts and operation streams through the look-at of an actor with a face
// and a head turned by stand-in players: the channels keep within their length and the head
// within its limits, whatever the order of looks, holds, releases, turns and cancels.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_lookit.h"
#include "app/actors/character_info.h"
#include "app/actors/face_info.h"
#include "app/actors/head_turn.h"
#include "tests/support/test_engine.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Aborting makes the fuzzer stop and keep the input that broke the rule.
void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Stands in for a head animation of 16 frames. It moves one frame per Advance whatever time is
// passed, so the turn depends on the input alone.
class Player : public HeadTurnPlayer {
public:
    explicit Player(float end) : mEnd(end) {}
    int GetFrameCount() override { return 16; }
    float GetEndAngle() override { return mEnd; }
    void PlayTo(int frame) override {
        // Checked at the request itself, so a bad frame stops the run at the call that asked for
        // it.
        Require(frame >= 0 && frame < 16);
        mTarget = frame;
    }
    void SnapToRest() override { mFrame = mTarget = 0; }
    void Advance(int) override { mFrame += mTarget > mFrame ? 1 : -1; }
    int GetFrame() const override { return mFrame; }
    int GetTarget() const override { return mTarget; }

private:
    float mEnd;
    int mFrame = 0;
    int mTarget = 0;
};

class FacedActor : public Actor {
public:
    FacedActor() : Actor("hero", ModelObject::kTypeActor, 1, 0) {}
    ActorFace* GetFace() override { return &face; }
    ActorFace face;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048)
        return 0;
    // Made once and kept for the whole run; notifications left from an earlier input are delivered
    // before a new actor exists.
    static TestEngine* engine = new TestEngine;
    engine->DeliverNotifications();
    {
        auto* info = new FaceInfo;
        info->mFaceName = "face";
        info->mEyes.mLeftEyeName = "l";
        info->mEyes.mRightEyeName = "r";
        info->mEyes.mFieldOfView = GFloatPoint(2.0f, 1.5f);
        info->mEyes.mShortFieldOfView = GFloatPoint(1.5f, 1.0f);
        FacedActor actor;
        actor.face.Attach(&actor, RefHolder<FaceInfo>(info));
        CharacterInfo character;
        for (int d = 0; d < 4; ++d) {
            // The comfortable limit lies inside the hard one, leaving a band between 0.7 and 1.0
            // for turns to land in.
            character.mHeadLimits[d] = 1.0f;
            character.mHeadComfortableLimits[d] = 0.7f;
        }
        auto head = std::make_unique<HeadTurn>();
        // The up animation does not turn: that direction is unavailable.
        Require(head->Init("hero", character, GVector3(), 5.0f, [](const std::string&, int d) {
            // The end angle of 1.2 lies beyond the limit of 1.0, so the animations reach further
            // than the head may turn.
            return std::make_unique<Player>(d == kHeadUp ? 0.0f : 1.2f);
        }));
        actor.SetHeadTurn(std::move(head));
        HeadTurn& turn = *actor.GetHeadTurn();
        ActorLookit& lookit = *actor.GetLookit();
        // Time moves forward only in case 1, by 0 to 255 a step, so several operations can share
        // one moment.
        int now = 1;
        std::size_t i = 0;
        while (i + 1 < size) {
            const std::uint8_t op = data[i++];
            const std::uint8_t arg = data[i++];
            switch (op % 6) {
            case 0: {
                // Takes 0 to 4 bytes, or fewer when the input runs out. A NUL among them ends the
                // text early, but all n bytes are still consumed.
                const std::size_t n = std::min<std::size_t>(arg % 5, size - i);
                const std::string text(reinterpret_cast<const char*>(data + i), n);
                i += n;
                bool eyes = false, headPart = false, body = false;
                // A text the parser refuses skips the look, yet the checks after the switch still
                // run.
                if (!ParseLookComponents(text.c_str(), eyes, headPart, body))
                    break;
                // Here op is a multiple of 6, so dividing first frees the mode from the choice of
                // case: op 18 gives mode 3. Parts the text does not name get mode 0.
                const int mode = op / 6 % 5;
                RefHolder<LookTarget> target;
                // Without the top bit the look is made with a null target. With it, x runs from
                // -32 to 95, so targets fall on both sides.
                if (arg & 0x80)
                    target = RefHolder<LookTarget>(new LookTarget(
                        GVector3(static_cast<float>(arg) - 160.0f, static_cast<float>(op) - 128.0f,
                                 static_cast<float>(op % 64) - 20.0f)));
                actor.Lookit(eyes ? mode : 0, headPart ? mode : 0, body ? mode : 0, target,
                             (arg & 0x60) * 10, (arg >> 4) & 1);
                break;
            }
            case 1:
                now += arg;
                actor.Update(now);
                break;
            case 2:
                actor.LookitCancel();
                break;
            case 3:
                actor.TurnHead(static_cast<int>(arg) - 128, static_cast<int>(op) - 128,
                               arg % 4 * 50);
                break;
            case 4:
                // Delivering in mid-stream lets notifications arrive between any two operations.
                engine->DeliverNotifications();
                break;
            default:
                // The horizontal angle runs from -3 to 3.375, far outside the limits, so a hold
                // has to be kept within them.
                turn.HoldAt(GFloatPoint(static_cast<float>(arg) / 40.0f - 3.0f, 0.5f), arg * 4,
                            arg % 3);
                break;
            }
            Require(lookit.GetQueue().size() <= 2);
            Require(turn.GetQueue().size() <= 2);
            const GFloatPoint a = turn.GetCurrentAngles();
            const float* limit = turn.GetMaxLimits();
            // Left and up are the lower bounds, right and down the upper ones. The small margin
            // allows for float rounding.
            Require(a.x >= limit[kHeadLeft] - 1e-3f && a.x <= limit[kHeadRight] + 1e-3f);
            Require(a.y >= limit[kHeadUp] - 1e-3f && a.y <= limit[kHeadDown] + 1e-3f);
        }
    }
    // The actor went out of scope above, so anything still queued is delivered after its
    // destruction and must not reach it.
    engine->DeliverNotifications();
    return 0;
}
