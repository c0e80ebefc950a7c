#pragma once
// The world's managers as the application holds them, for the world code below the
// application (the interface's and the dialogue's come from their own folders: GetLayerMgr,
// GetInterfaceMgr, GetDialogueMgr). Each entry reads the application's slot at the time of the
// call, so a load that replaces a manager is seen at once; without an application every entry
// answers null.
class Animator;
class CameraAngleMgr;
class FlagMgr;
class Camera;
class Layer;
class ReportMgr;
class ScoreMgr;
class SoundTrackMgr;
class Stage;
class StageMgr;
class StaticConfig;

struct WorldRoots {
    template <class T> static T* None() { return nullptr; }

    Animator* (*animator)() = &None<Animator>;
    Camera* (*camera)() = &None<Camera>;
    CameraAngleMgr* (*cameraAngleMgr)() = &None<CameraAngleMgr>;
    FlagMgr* (*flagMgr)() = &None<FlagMgr>;
    ReportMgr* (*reportMgr)() = &None<ReportMgr>;
    ScoreMgr* (*scoreMgr)() = &None<ScoreMgr>;
    SoundTrackMgr* (*soundTrackMgr)() = &None<SoundTrackMgr>;
    // The stage manager's current stage.
    Stage* (*stage)() = &None<Stage>;
    StageMgr* (*stageMgr)() = &None<StageMgr>;
    StaticConfig* (*staticConfig)() = &None<StaticConfig>;
};

// Null restores the table that answers null everywhere.
void SetWorldRoots(const WorldRoots* roots);
const WorldRoots& GetWorldRoots();

bool HasStageMgr();
bool HasStage();
bool HasAnimator();
SoundTrackMgr* GetSoundTrackMgr();
Animator* GetAnimator();
StageMgr* GetStageMgr();
Camera* GetCamera();
CameraAngleMgr* GetCameraAngleMgr();
FlagMgr* GetFlagMgr();
// The layer manager's game layer (made when missing) and movie layer; null without an App.
Layer* GetGameLayer();
Layer* GetMovieLayer();
