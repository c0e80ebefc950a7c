#pragma once
// The showcase room as the camera's scene, for looking at the room and measuring it over the
// title: the room's floor and walls, a boundary box model, the named angles of
// "room_cameras.sif" and number keys that glide to them. The room's orbit stops as soon as the
// player takes the camera. Enter starts a new game.
#include "app/world/camera/camera_scene.h"
#include "engine/core/event_handler.h"
#include "engine/render/model_hull.h"

#include <memory>
#include <string>
#include <vector>

class CameraAngleMgr;
class DemoRoom;
class Camera;
class Ventrix;

class DemoCameraScene : public CameraScene, public EventHandler {
public:
    static constexpr const char* kAngleFile = "room_cameras.sif";
    static constexpr const char* kBoundaryModel = "room_bounds";

    DemoCameraScene(Ventrix& engine, DemoRoom& room, Camera& camera);
    ~DemoCameraScene() override;

    // Reads the angles into the table (problems go to the error log) and loads the boundary.
    void Load(CameraAngleMgr* angles);

    float GetDefaultFOV() const override;
    bool GetFloorHeight(const GVector3& point, float& outHeight) const override;
    bool RayTest(const GVector3& start, const GVector3& end, GVector3& outHit) const override;
    std::vector<render::GModelHandle> GetBoundaryModels() const override;
    std::vector<render::GModelHull*> GetBoundaryHulls() const override;
    void OnCameraMotion(bool begins) override;

    // Enter plays: a new game starts in the first location, which takes the camera.
    static constexpr int kKeyPlay = 0x0D;
    // Keys 1 to 9 glide to the room angles in name order.
    bool OnKeyDown(int key, int flags) override;
    // While the room orbits, the camera follows the engine camera (so that a level or a cut
    // starts from the view on screen).
    void OnUpdate(int time) override;
    const std::vector<std::string>& GetAngleNames() const { return mAngleNames; }
    // The player's camera from here on: the room stops orbiting, the camera starts where the
    // orbit left the view.
    void TakeCamera();

private:
    Ventrix& mEngine;
    DemoRoom& mRoom;
    Camera& mCamera;
    render::GModelHandle mBounds = 0;
    std::unique_ptr<render::GModelHull> mHull;
    std::vector<std::string> mAngleNames;
    bool mTaken = false;
};

// Makes the demo room the application's camera's scene, puts the camera over the current layer and
// starts it.
std::unique_ptr<DemoCameraScene> StartDemoCamera(Ventrix& engine, DemoRoom& room);
