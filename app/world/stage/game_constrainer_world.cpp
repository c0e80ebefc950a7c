#include "app/world/stage/game_constrainer_world.h"

#include "app/actors/constrainer.h"
#include "app/world/stage/scene.h"

namespace {

// Without a current scene it answers as the world without a scene does.
class GameConstrainerWorld : public ConstrainerWorld {
public:
    bool ProbeFloor(GVector3& point) override {
        return Scene::mpCurrentScene != nullptr && Scene::mpCurrentScene->ProbeFloor(point);
    }
    bool GetSceneBox(GBox& box) override {
        Scene* scene = Scene::mpCurrentScene;
        if (scene == nullptr)
            return false;
        scene->UpdateBoundaryBox();
        box = scene->GetLastBoundaryBox();
        // No geometry: the box is empty and holds nothing in.
        return box.pmin.x <= box.pmax.x;
    }
};

GameConstrainerWorld gSceneWorld;

} // namespace

void InstallGameConstrainerWorld() {
    ConstrainerWorld::InstallGame(&gSceneWorld);
}
