#pragma once
// The walkers' view of a built scene: its boundary map (loaded from the scene's description),
// its actors, positions and regions, its models' boxes, and the interface's state messages.
// One per scene; the scene's actors are given it when they are built and after a load.
#include "app/actors/boundary_map.h"
#include "app/actors/walk_world.h"

#include <memory>

class SceneData;
class Trigger;

class SceneWalkWorld : public WalkWorld {
public:
    explicit SceneWalkWorld(SceneData& scene);

    // Loads the scene's boundary map when its description names one; without a name the
    // scene has none and walkers go straight.
    void LoadBoundaryMap();
    // A map a load brought back, with what scripts blocked on it; null leaves the scene
    // without one. The trigger the ego stood in when the game was saved comes with it.
    void AdoptLoadedMap(std::unique_ptr<Collision> map, const Trigger* lastTrigger);
    // The trigger the ego stands in, none while it stands in none.
    const Trigger* GetLastTrigger() const { return mLastTrigger; }
    // The scene's ego (the actor of the player's type), none until one is built.
    void SetEgo(Actor* ego) { mEgo = ego; }

    Collision* GetCollision() override;
    std::vector<Actor*> GetActors() override;
    bool IsEgo(const Actor& actor) override { return &actor == mEgo; }
    // The engine camera's view.
    bool IsInView(const GVector3& centre, float radius) override;
    void SendStateMessage(int code) override;
    // The animator stops the actor's animation, and a blend to its end.
    void StopActorAnimations(Actor& actor) override;
    int AnimFramesLeft(Actor& actor) override;
    int Random() override;
    bool FindPosition(const std::string& name, GVector3& point, float& heading) override;
    bool FindRegion(const std::string& name, GFloatRect& rect) override;
    bool GetModelBox(const ModelObject& model, GBox& box) override;
    ModelObject* FindModelByNoun(int noun) override;
    // The game camera's boundaries.
    bool IsInsideCameraBounds(const GVector3& eye) override;
    // Nothing of the scene's geometry but the model itself stands between the eye and the
    // point; without a scene nothing is seen.
    bool CanSee(const GVector3& eye, const GVector3& point, const char* modelName) override;
    const FloorData* GetFloorData() override;
    // The game state's: a skipped action skips the walks, an action keeps them out of the
    // hands-off.
    bool IsSkipping() override;
    bool IsInAction() override;
    // No actor starts a fidget of its own while a film plays over the game.
    bool AllowsFidgets() override;
    // Runs "wait HandsOffWalker" for the actor as an action.
    void KeepHandsOff(Actor& actor) override;
    // The ego walking into a trigger of the scene posts it once, until it has left it.
    void OnEgoMoved(Actor& ego, const GVector3& position) override;
    bool EntersTrigger(Actor& ego, const GVector3& position) override;

private:
    Trigger* FindTrigger(const GVector3& position) const;

    void HookReplan();

    SceneData& mScene;
    // Null while the scene has no map.
    std::unique_ptr<Collision> mCollision;
    Actor* mEgo = nullptr;
    // Compared, never followed: the trigger the ego stood in at its last move.
    const Trigger* mLastTrigger = nullptr;
};
