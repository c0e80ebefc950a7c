#pragma once
// The control that shows the current location inside the game view and turns the player's
// pointing and clicking into actions. It owns the runtime scene data and the viewport through
// which the location is drawn and picked. While it exists it is the current scene.
#include "app/ui/hook_control.h"
#include "engine/core/notify.h"
#include "engine/core/vector3.h"

#include <string>

class ModelObject;
class Position;
class RegionColl;
class SceneData;
class SifData;
class TriggerColl;
class Viewport;

class Scene : public HookControl {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Cursor computations are at least this far apart (ms).
    static constexpr int kHotSpotInterval = 100;
    // Input flags of the modifier keys.
    enum : int { kFlagShift = 8, kFlagCtrl = 16, kFlagAlt = 32 };

    Scene();
    explicit Scene(LoadPath path);
    ~Scene() override;

    // Builds the scene data, viewport, models and actors from the description.
    virtual void Load(const SifData& sif);
    virtual void Unload();
    virtual void OnCameraMoveStart();
    virtual void OnCameraMoveEnd();
    virtual void InvalidateHotSpots();
    virtual void ApplyInitialVisibility();
    // The plain scene has no functions of its own: the notification is posted at once.
    virtual void CallSceneFunction(const std::string& name, const GNotification& notify);
    virtual Viewport* CreateViewport();
    virtual void SetupCamera();
    virtual void StartAmbientSound();
    virtual void StartModels();
    // Hooks of the puzzle scenes.
    virtual void OnLoaded() {}
    virtual void OnUnloading() {}
    virtual bool HandleCustomClick(GPoint point, int flags, const std::string& name,
                                   const GVector3& hit);
    virtual bool HandleCustomHotSpot(GPoint point, const std::string& name);

    // What a click on the named model or mesh does; true when handled.
    bool HandleClick(GPoint point, int flags, const std::string& name, const GVector3& hit);
    // Whether the named model is floor to a click: the scene's floor model, or another model
    // the floor map gives a floor type (flagstones set into the boards) that no noun claims.
    bool IsFloorClick(const std::string& name) const;
    // The cursor for the point, by name ("" the default cursor); at most every 100 ms.
    void UpdateHotSpot(GPoint point, int time);
    const std::string& GetHotSpotCursor() const { return mHotSpotCursor; }

    // Moves the point onto the scene's floor model straight below it; false without a floor
    // model or a hit.
    bool ProbeFloor(GVector3& point) const;
    bool ShowModelGroup(const std::string& name, bool show);
    // Shows or hides a model of the scene's own geometry; false when the scene has none of
    // that name.
    bool ShowSceneModel(const std::string& name, bool show);
    // Puts the loaded scene resource in place of the current geometry.
    void SwapSceneModel(std::uint32_t sceneHandle, bool preloadTextures);
    const Position* GetPosition(const std::string& name) const;
    RegionColl* GetRegions() const;
    TriggerColl* GetTriggers() const;
    // The largest rectangle of that width-to-height ratio centred in the screen (0 the
    // whole screen).
    static GRect FitRect(const GRect& screen, float ratio);
    void FitToAspect(float ratio);
    void FitToAspectSetting();
    void SetIncrementalRendering(bool on);
    // The box around the whole scene geometry, worked out again when it was invalidated (a new
    // geometry); after a load it is worked out on first use.
    void UpdateBoundaryBox();
    void InvalidateBoundaryBox();
    const GBox& GetLastBoundaryBox() const { return mLastBoundaryBox; }

    // After a load: what the save does not hold is taken up again.
    void OnGameLoaded();

    SceneData* GetSceneData() const { return mpSceneData; }
    Viewport* GetViewport() const { return mpViewport; }

    bool OnClick(GPoint point, int flags) override;
    bool OnMouseMove(GPoint point, GPoint movement, int flags) override;
    void OnUpdate(int time) override;
    // A change of scene re-samples the models' lighting; a new screen refits the scene.
    void OnStateMessage(int state) override;
    void OnScreenChange(GSize size, const GRect& rect1, const GRect& rect2) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    static Scene* mpCurrentScene;

    Viewport* mpViewport = nullptr;
    SceneData* mpSceneData = nullptr;
    bool mHotSpotInvalid = true;
    int mLastHotSpotUpdate = 0;
    GPoint mLastCursorUpdate;
    int mSelectNoun = 0;
    bool mFirstSelectCursor = false;
    GRect mLeftBorder, mTopBorder, mRightBorder, mBottomBorder;
    // Empty (its minimum above its maximum) until worked out.
    GBox mLastBoundaryBox{GVector3(2147483648.0f, 2147483648.0f, 2147483648.0f),
                          GVector3(-2147483648.0f, -2147483648.0f, -2147483648.0f)};
    bool mBoundaryBoxInvalid = true;

    // Whether the eye of the model's inspect view (an actor's own default view) lies inside the
    // camera boundaries; true without a model, a view or a camera, where nothing refuses it.
    bool IsInspectViewInside(ModelObject* model) const;

private:
    // A Ctrl-click's inspection is refused while the noun's actor walks, while the camera
    // forces cuts, and when the inspecting eye would lie outside the camera boundaries.
    bool RefusesInspection(int noun, const std::string& name) const;
    void StartInitialAnim(ModelObject& object);
    // The game's camera sees the scene's input first; it lets go of the scene as it goes.
    void HookCamera();
    void ReleaseCamera();
    // The scene's place in the game view (none while the game view does not exist).
    void AttachToGameLayer();
    std::string mHotSpotCursor;
    GPoint mMouse;
    // The layer the scene was added to, which it leaves as it goes.
    ParentControl* mHost = nullptr;
};
