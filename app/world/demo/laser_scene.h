#pragma once
// The laser room: five heads in a ring, each sending a beam that stops at the first wall, head
// or the second playable character it meets. Scripts turn a head one step left or right
// ("turnL1" .. "turnR5"); the player character's turn animation and the head's rotation run
// together, and the script waits until both are over. When every head points one or three
// places further round the ring the beams draw a star and the puzzle's flag is set.
#include "app/world/stage/scene.h"
#include "engine/core/notify.h"
#include "engine/core/vector3.h"

#include <array>
#include <cstdint>
#include <memory>

class Timer;

// How a beam meets the room: the engine's ray tests, or rays a test lays out itself.
class LaserRays {
public:
    virtual ~LaserRays() = default;
    // The distance from start to the first scene geometry on the segment; false when none.
    virtual bool HitScene(const GVector3& start, const GVector3& end, float& distance) = 0;
    // The distance from start to the model where the segment meets it; false when it does not.
    virtual bool HitModel(std::uint32_t model, const GVector3& start, const GVector3& end,
                          float& distance) = 0;
};

struct LaserHead {
    static constexpr int kTurns = 5;
    std::uint32_t beam = 0;
    std::uint32_t model = 0;
    GVector3 beamStart;
    GVector3 headPos;
    std::array<float, kTurns> heading{};
    int turn = 2;
};

class LaserScene : public Scene, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr int kHeadCount = 5;
    static constexpr int kHitModelCount = kHeadCount + 1;
    static constexpr int kTimerCode = 1234;
    static constexpr int kTurnAnimCode = 1357;
    // Marks the lenses' animation a switch started (the room's own start-up one has no mark).
    static constexpr int kSwitchAnimCode = 2468;
    static constexpr int kSolvedFlag = 18;
    // Variables 32..36 hold the heads' turn positions; 37 says they were set up.
    static constexpr int kFirstTurnVariable = 32;
    static constexpr int kSetUpVariable = 37;
    static constexpr int kTurnDelay = 450;
    static constexpr float kRotationTime = 1333.333f;
    static constexpr float kTwoPi = 6.2831855f;

    LaserScene();
    explicit LaserScene(Control::LoadPath path);
    ~LaserScene() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void OnUpdate(int time) override;
    void CallSceneFunction(const std::string& name, const GNotification& notify) override;
    void SetupCamera() override;
    void OnLoaded() override;
    void OnUnloading() override;
    bool HandleCustomClick(GPoint, int, const std::string&, const GVector3&) override {
        return false;
    }
    bool HandleCustomHotSpot(GPoint, const std::string&) override { return false; }
    void Notify(int code) override;

    // Finds the heads and beams, takes the turn positions from the game variables (or sets
    // them all to the centre the first time) and aims every head.
    void BuildHeads();
    void StartTurn(const GNotification& notify, bool left, int head);
    void StartHeadMotion();
    void UpdateBeam(int head);
    void ReleaseTimer();
    // The turn position a left or right step leads to.
    static int NextTurn(int turn, bool left) { return (turn + (left ? 1 : 4)) % kHeadCount; }
    // The signed angle a rotation covers from one heading to the other: left always positive,
    // right never positive.
    static float TurnAngle(float from, float to, bool left);
    // All heads one or three places round: the star.
    bool IsSolved() const;

    // Replaces the engine's ray tests (tests); null goes back to the engine's.
    void SetRays(std::unique_ptr<LaserRays> rays);

    const LaserHead& GetHead(int head) const { return mHeads[static_cast<std::size_t>(head)]; }
    // The beam length last computed for each head.
    float GetBeamLength(int head) const { return mBeamLength[static_cast<std::size_t>(head)]; }
    int GetBeamUpdates() const { return mBeamUpdates; }

    std::array<LaserHead, kHeadCount> mHeads{};
    GNotification mExternalNotify;
    Timer* mpLocalTimer = nullptr;
    std::uint32_t wren = 0;
    std::array<std::uint32_t, kHitModelCount> hitmodels{};
    bool turnLeft = false;
    bool animFinished = true;
    bool lasersOn = true;
    int turnHead = 0;
    int currHead = -1;
    std::uint32_t lastUpdate = 0;
    float turnRate = 0.0f;
    float currHeading = 0.0f;
    float tgtHeading = 0.0f;

private:
    // The rotating head at its target heading; the star test when it stops there.
    void EndRotation();
    // The waiting script goes on once the rotation and the animation are both over.
    void FinishTurnIfDone();
    void PlaceHead(int head, float angle);
    void ShowBeams();
    // Stops the lenses' animation an earlier switch started, if it still plays.
    void StopSwitchAnimation();
    LaserRays& Rays();

    std::unique_ptr<LaserRays> mRays;
    std::array<float, kHeadCount> mBeamLength{};
    int mBeamUpdates = 0;
};
