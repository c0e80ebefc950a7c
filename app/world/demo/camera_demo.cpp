/*
 * Lets the player take over the view of the demo room. Until then each update refreshes the camera
 * while the room's orbit moves the view; the first camera motion, angle key or Enter calls
 * TakeCamera, which ends the orbit for good. StartDemoCamera wires it up: it makes the scene the
 * camera's, loads angles and boundary, adds both to the current layer and starts the camera. Floor
 * and ray queries go to the room's scene, while the boundary comes from a separate hidden model.
 */
#include "app/world/demo/camera_demo.h"

#include "app/anim/game_model.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/demo/demo_room.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/render/camera.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_mgr.h"

namespace {

constexpr float kFar = 1.0e6f;
// Reading more than this of the angle file is not an angle file.
constexpr int kMaxAngleFileBytes = 1 << 20;

// An empty string stands for every failure: no file manager, a missing or unopened file, a size of
// zero or above the limit.
std::string ReadText(const char* name) {
    std::string text;
    if (gFileMgr == nullptr || !gFileMgr->Exists(name))
        return text;
    GFileHandle file;
    gFileMgr->Open(file.Get(), name, GFileMgr::kModeRead);
    if (file.Get() == 0)
        return text;
    const int size = gFileMgr->GetSize(file.Get());
    if (size <= 0 || size > kMaxAngleFileBytes)
        return text;
    text.resize(static_cast<std::size_t>(size));
    const int read = gFileMgr->Read(file.Get(), text.data(), 1, size);
    // Cut to what was really read, so a short or failed read leaves no zero bytes at the end.
    text.resize(static_cast<std::size_t>(read > 0 ? read : 0));
    return text;
}

} // namespace

DemoCameraScene::DemoCameraScene(Ventrix& engine, DemoRoom& room, Camera& camera)
    : mEngine(engine), mRoom(room), mCamera(camera) {}

DemoCameraScene::~DemoCameraScene() {
    // A stage's scene may have taken the camera since, so only our own link is cleared.
    if (mCamera.GetScene() == this)
        mCamera.SetScene(nullptr);
}

void DemoCameraScene::Load(CameraAngleMgr* angles) {
    if (angles != nullptr) {
        std::vector<std::string> errors;
        angles->Clear();
        ReadCameraAngles(ReadText(kAngleFile), kAngleFile, *angles, errors);
        for (const std::string& error : errors)
            mEngine.LogError("%s", error.c_str());
        for (const auto& [name, angle] : angles->GetAngles())
            if (angle->mType == kCameraRoom)
                mAngleNames.push_back(name);
    }
    mBounds = render::LoadModel(mEngine, kBoundaryModel, 0, true);
    if (render::GetModel(mEngine, mBounds) == nullptr) {
        // With mBounds at 0 both boundary getters return empty lists, so the missing hull is not
        // handed out.
        mBounds = 0;
        return;
    }
    // Never drawn: it only bounds the camera.
    render::SetModelVisible(mEngine, mBounds, false);
    mHull = render::CreateModelHull(mEngine, mBounds, false);
}

float DemoCameraScene::GetDefaultFOV() const {
    return render::GCamera::kDefaultFov;
}

// Casts a ray straight down from the point, so only a floor below it counts; on a miss outHeight
// is left alone.
bool DemoCameraScene::GetFloorHeight(const GVector3& point, float& outHeight) const {
    GVector3 hit;
    if (!RayTest(point, point - GVector3(0.0f, kFar, 0.0f), hit))
        return false;
    outHeight = hit.y;
    return true;
}

bool DemoCameraScene::RayTest(const GVector3& start, const GVector3& end, GVector3& outHit) const {
    return render::RayTestScene(mEngine, mRoom.GetSceneHandle(), start, end, nullptr, 0, &outHit,
                                nullptr, nullptr, nullptr, nullptr);
}

std::vector<render::GModelHandle> DemoCameraScene::GetBoundaryModels() const {
    return mBounds != 0 ? std::vector<render::GModelHandle>{mBounds}
                        : std::vector<render::GModelHandle>();
}

std::vector<render::GModelHull*> DemoCameraScene::GetBoundaryHulls() const {
    return mBounds != 0 ? std::vector<render::GModelHull*>{mHull.get()}
                        : std::vector<render::GModelHull*>();
}

void DemoCameraScene::TakeCamera() {
    if (mTaken)
        return;
    mTaken = true;
    mRoom.ReleaseCamera();
    // Once the orbit is stopped, this last refresh takes over the view it left; OnUpdate does none
    // from here on.
    mCamera.Refresh();
}

void DemoCameraScene::OnCameraMotion(bool begins) {
    if (begins)
        TakeCamera();
}

void DemoCameraScene::OnUpdate(int time) {
    EventHandler::OnUpdate(time);
    if (!mTaken && mCamera.GetScene() == this)
        mCamera.Refresh();
}

bool DemoCameraScene::OnKeyDown(int key, int) {
    // Once a stage's scene has the camera, the room is only the picture under it.
    if (mCamera.GetScene() != this)
        return false;
    if (key == kKeyPlay) {
        StageMgr* stages = GetStageMgr();
        if (stages == nullptr)
            return false;
        // Taken only once the manager is known to be there, so a key that can do nothing leaves
        // the orbit running.
        TakeCamera();
        stages->StartNewGame(GNotification());
        return true;
    }
    // Key '1' gives 0 and '9' gives 8; with three names, '4' gives 3 and is refused.
    const int index = key - '1';
    if (index < 0 || index >= 9 || static_cast<std::size_t>(index) >= mAngleNames.size())
        return false;
    const WorldRoots& roots = GetWorldRoots();
    if (roots.cameraAngleMgr() == nullptr)
        return false;
    TakeCamera();
    roots.cameraAngleMgr()->GlideToCameraAngle(mAngleNames[static_cast<std::size_t>(index)],
                                               GNotification(), false, 0.0f, true);
    return true;
}

std::unique_ptr<DemoCameraScene> StartDemoCamera(Ventrix& engine, DemoRoom& room) {
    const WorldRoots& roots = GetWorldRoots();
    Camera* camera = roots.camera();
    if (camera == nullptr)
        return nullptr;
    auto scene = std::make_unique<DemoCameraScene>(engine, room, *camera);
    // The camera and the layer get plain pointers; the caller owns the scene and must keep it
    // while they use it.
    camera->SetScene(scene.get());
    scene->Load(roots.cameraAngleMgr());
    if (InterfaceMgr* ui = GetInterfaceMgr())
        if (Layer* layer = ui->GetCurrentLayer()) {
            layer->AddChild(camera);
            layer->AddEventHandler(scene.get());
        }
    camera->Start();
    return scene;
}
