#pragma once
// The models and walk animations a walker drives. The animations carry the actor forward;
// the walker reads the pose back, turns the models toward its path and keeps them on the
// floor. Starting an animation never moves the actor: the models are placed so that the pose
// stays where it was.
#include "app/actors/walk_to_info.h"
#include "engine/core/vector3.h"

#include <string>
#include <vector>

class WalkFigure {
public:
    // Walk-animation slots.
    enum Slot : int {
        kNoAnim = 0,
        kStartWalk = 1,
        kStartTurnLeft = 2,
        kStartTurnRight = 3,
        kContWalk = 4
    };
    static constexpr int kNoFrame = -1;

    virtual ~WalkFigure() = default;

    virtual bool HasAnim(int slot) const = 0;
    // Stops what plays and starts the slot (from a frame, or its start), keeping the pose;
    // with blend the present pose is blended into the animation's first frame.
    virtual void PlayWalkAnim(int slot, int startFrame, bool blend) = 0;
    // Goes on with the slot's animation where a loaded game left it playing (its models posed
    // at the saved frame), placed so that the pose is the position and heading. False, with
    // nothing changed, when that animation does not play.
    virtual bool ResumeWalkAnim(int, const GVector3&, float) { return false; }
    virtual void StopWalkAnim() = 0;
    // Shows the first frame of StartWalk, the stand pose; nothing plays afterwards.
    virtual void ShowStandPose() = 0;
    // Whether the walk animation or blend is still running.
    virtual bool IsPlaying() const = 0;
    // The frame time of the playing animation in ms; 0 without one.
    virtual int GetFrameTime() const = 0;
    virtual void Advance(int ms) = 0;

    // The actor's reference point and heading as the posed models show them.
    virtual void GetPose(GVector3& position, float& heading) = 0;
    // Turns every driven model about pivot by turn (radians) and moves it by offset.
    virtual void MoveModels(const GVector3& offset, float turn, const GVector3& pivot) = 0;
    // The floor height under the feet (0.0 when there is none) and the floor's model name.
    virtual float FindFloorHeight(const GVector3& position, std::string& floorName) = 0;
    // The model of the scene straight below the point, whatever it is (empty when none): what a
    // standing actor stands on.
    virtual std::string FindFloorName(const GVector3& position) = 0;
    virtual void ShiftModelsY(float dy) = 0;

    // Units per second of the continue-walk cycle; 0 without one.
    virtual float WalkCycleSpeed() = 0;
    // Half the diagonal of the model's footprint.
    virtual float FootprintRadius() = 0;

    // Where the actor would stand, and face, in the first frame of an animation (by name)
    // that moves its model; the visible models do not change. False when there is no such
    // animation.
    virtual bool MeasureAnimStart(const std::string&, GVector3&, float&) { return false; }

    // Clown shoes: the shoe meshes' looks are kept and replaced, and restored exactly.
    virtual void SetClownShoes(bool) {}
    // Keeps the shoes at their clown size while they are on (every frame).
    virtual void UpdateClownShoes() {}

    // What a save keeps of the figure's models, by name: the model, its forward reference
    // vertex, the heading model and its triangle, the models the playing walk drives and the
    // stand pose's reference (unset where it was not measured).
    struct Models {
        std::string model;
        int referenceGroup = 0;
        int referenceVertex = 0;
        float headingAdjust = 0.0f;
        bool headingModelUsed = false;
        std::string headingModel;
        int headingReference = 0;
        int headingReference2 = 1;
        float headingModelAdjust = 0.0f;
        std::vector<std::string> driven;
        GVector3 startFrame0Pos = kWalkUnsetVector;
        float startFrame0Dir = 0.0f;
    };
    virtual void GetModels(Models&) const {}
    // The name of the animation in a slot; empty for none.
    virtual std::string GetAnimName(int) const { return {}; }
    // Puts the named walk animations in their slots; an empty name keeps the slot's. False at
    // the first that does not exist.
    virtual bool SetWalkAnims(const std::string&, const std::string&, const std::string&,
                              const std::string&) {
        return false;
    }
};
