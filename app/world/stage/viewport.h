#pragma once
// The control through which a scene draws its location and finds what lies under the mouse:
// the BSP scene and the scene data's models, rendered into the control's rectangle. Each game
// model remembers where it was drawn per screen buffer and until which frame it counts as
// changed, so that a frame can tell which areas moving models touched.
#include "engine/core/control.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GameModel;
class ModelObject;
class SceneData;

class Viewport : public Control {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Render modes: full every frame; full while the camera moves; full once more, then the
    // static background is kept; incremental.
    enum : int { kModeFull = 0, kModeMoving = 1, kModeCapture = 2, kModeIncremental = 3 };
    // What a pick found.
    enum : int { kPickNothing = 0, kPickModel = 1, kPickMesh = 2 };

    Viewport(SceneData* sceneData, const GRect& rect);
    explicit Viewport(LoadPath path);
    ~Viewport() override;

    void SetScene(std::uint32_t sceneHandle, bool keep, bool prepare);
    void SetIncrementalRendering(bool on);
    void OnCameraMoveStart();
    void OnCameraMoveEnd();
    // The camera was set anew (a cut, or a step of a move): an incremental view captures its
    // background again on its next frame.
    void OnCameraChanged();
    // Once a frame: the whole view in full modes, else the areas of models still changing.
    void InvalidateChangedModels();
    int GetMode() const { return mMode; }

    // The model or scene mesh under the point, the nearer when both are hit (the model on a
    // tie); hit-test meshes are shown only for the test.
    virtual int Pick(GPoint point, std::string& name, std::string& secondName, GVector3& hit);

    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Invalidate() override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::uint32_t mSceneHandle = 0;
    SceneData* mSceneData = nullptr; // the scene's, not owned
    // Frames drawn; the screen buffer of a frame is the frame number modulo the buffers.
    int mFrame = 0;

protected:
    // A view that draws more than the scene's objects: after the models are collected it adds
    // the handles of further game models, drawn with the others; after they are drawn it may
    // draw over them. The plain view does neither.
    virtual void CollectRenderModels(std::vector<std::uint32_t>& /*handles*/) {}
    virtual void OnRenderPass() {}

private:
    int GetBufferCount() const;
    void ForEachModel(const std::function<void(ModelObject&, GameModel&)>& f) const;

    int mMode = kModeFull;
};
