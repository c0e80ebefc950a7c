#include "app/world/demo/demo_room.h"

#include "app/anim/animator.h"
#include "app/anim/game_model.h"
#include "app/world/base/world_roots.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/core/region.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_draw.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"
#include "engine/render/scene.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/config_file.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace {

// The room is 512 x 256 x 512; the camera circles its middle from above the walls.
const GVector3 kOrbitTarget(256.0f, 40.0f, 256.0f);
constexpr float kOrbitDistance = 600.0f;
constexpr float kOrbitPitch = 0.62f;
constexpr std::uint32_t kBackground = 0x101820;
// The lamp over the room that lights the models (the light maps carry the scene's own light).
const GVector3 kLamp(300.0f, 400.0f, 160.0f);
GRuntimeClass* const kRoomBases[] = {&GNotifyTarget::sRuntimeClass};

} // namespace

bool DemoRoom::IsInData() {
    const std::string description = std::string(kSceneName) + ".scn";
    return gFileMgr != nullptr && gFileMgr->Exists(description.c_str());
}

// A core object: a save finds the room that is there by its serial and never makes one.
GRuntimeClass DemoRoom::sRuntimeClass("DemoRoom", 2, sizeof(DemoRoom), GRuntimeClass::kDefaultOrder,
                                      nullptr, &DemoRoom::PersistMembers, nullptr, 1, kRoomBases);

DemoRoom::DemoRoom(Ventrix& engine) : mEngine(engine) {
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
}

render::GCamera& DemoRoom::GetCamera() const {
    return render::GetCamera(mEngine);
}

DemoRoom::~DemoRoom() {
    sRuntimeClass.RemoveInstance(this);
    if (mSceneHandle != 0) {
        GameModel::SetFloorScene(0);
        render::UnlockScene(mEngine, mSceneHandle);
    }
    if (mAnimation != 0)
        render::UnlockAnimation(mEngine, mAnimation);
    if (mModel != 0)
        render::UnlockModel(mEngine, mModel);
}

void DemoRoom::LoadScene() {
    // The scene kind of the renderer in use draws it; a plain scene (no scene drawing for this
    // path in the build) loads and answers queries but draws nothing.
    mSceneHandle = render::LoadScene(mEngine, kSceneName, nullptr, true);
    render::LockScene(mEngine, mSceneHandle);
    mScene = render::GetScene(mEngine, mSceneHandle);
    GameModel::SetFloorScene(mSceneHandle);
    // The screenshot test checks the room's pixels only when its scene can draw.
    const char* drawing = mScene == nullptr || typeid(*mScene) == typeid(render::GScene) ? "none"
                          : mEngine.m_HardwareScene ? "3D device"
                                                    : "software";
    mEngine.LogError("Room scene drawing: %s", drawing);
}

void DemoRoom::Start(int gameTime, bool shown) {
    const GDisplayState& display = GetDisplayState();
    GetCamera().SetProjection(display.mViewSize.cx, display.mViewSize.cy, 0, 0, 0);
    GetCamera().SetTargetPos(kOrbitTarget, false);
    GetCamera().SetViewDist(kOrbitDistance, false);
    GetCamera().SetVertAngle(kOrbitPitch, false);
    // The room's light maps are made for single intensity, as a game script would say.
    render::GetRenderSettings().m_FilterFlags &= ~render::kFilter2xLighting;
    mEngine.SetLightPos(kLamp);
    mEngine.m_ShadowLightPos = kLamp;
    mLastTime = gameTime;
    mOrbitStart = mOrbiting ? -kOrbitRadiansPerMs * static_cast<float>(gameTime) : 0.0f;
    Advance(gameTime);

    LoadScene();
    mModel = render::LoadModel(mEngine, kModelName, -1, true);
    render::LockModel(mEngine, mModel);
    render::SetModelVisible(mEngine, mModel, true);
    mAnimation = render::LoadAnimation(mEngine, kAnimationName, -1, true);
    render::LockAnimation(mEngine, mAnimation);
    mCratePending = true;
    StartCrate();
    if (shown) {
        PlayChime();
    } else {
        mSound = 0;
        mSoundEnded = true;
    }
    ShowLamp();
}

void DemoRoom::StartAmbience() {
    if (SoundTrackMgr* tracks = GetSoundTrackMgr())
        tracks->PlaySoundTrack(kAmbientTrack, true);
}

void DemoRoom::ShowLamp() {
    ConfigFile description(kLampSequence);
    if (!description.Parse(true))
        return;
    description.SetSection("");
    const std::unique_ptr<AnimSequence> lamp = AnimSequence::Create(description);
    lamp->Preload();
    mLamp.SetSequence(GPoint(12, 32), *lamp);
    mLamp.Show(true);
}

void DemoRoom::PlayChime() {
    mSoundEnded = false;
    mSound = 0;
    if (!mEngine.m_SoundMgr)
        return;
    const GNotification ended(this, kSoundEnded);
    mSound = mEngine.m_SoundMgr->PlaySound(kSoundSFX, kSoundName, 100.0f, false, 0, &ended);
}

void DemoRoom::Notify(int code) {
    if (code == kAnimationEnded)
        mAnimationEnded = true;
    else if (code == kSoundEnded)
        mSoundEnded = true;
}

Animator* DemoRoom::GetAnimator() const {
    return GetWorldRoots().animator();
}

void DemoRoom::StartCrate() {
    // The room may start before the application: the crate waits for its animator.
    Animator* animator = GetAnimator();
    if (!mCratePending || animator == nullptr)
        return;
    mCratePending = false;
    animator->StartAnimationByName(kAnimationName, false, GNotification(this, kAnimationEnded),
                                   false, false, false);
}

void DemoRoom::Advance(int gameTime) {
    StartCrate();
    mLastTime = gameTime;
    if (!mCameraReleased) {
        const float turned = mOrbiting ? kOrbitRadiansPerMs * static_cast<float>(gameTime) : 0.0f;
        GetCamera().SetHorizAngle(std::remainder(mOrbitStart + turned, 6.2831853f), false);
        GetCamera().Update();
    }
    mLamp.OnUpdate(gameTime);
    // A chime the sound manager brought back from a save carries no end notification: its
    // end shows when the manager no longer holds it.
    if (mSound != 0 && !mSoundEnded && mEngine.m_SoundMgr && !mEngine.m_SoundMgr->HasSound(mSound))
        mSoundEnded = true;
}

void DemoRoom::Draw() {
    mEngine.ClearViewport(kBackground, true, true);
    mEngine.BeginRender();
    render::StartRender(mEngine, render::GetFrameSettings(mEngine));
    render::RenderScene(mEngine, mSceneHandle, 0);
    render::RenderModels(mEngine, &mModel, 1, nullptr);
    render::EndRender();
    mEngine.EndRender();
    if (const std::uint32_t screen = GetDisplayState().mScreenSprite) {
        GRegion whole;
        whole.AddRect(mLamp.GetRect());
        mLamp.Draw(screen, &whole);
    }
}

bool DemoRoom::IsSoundPlaying() const {
    return mSound != 0 && mEngine.m_SoundMgr && mEngine.m_SoundMgr->IsPlaying(mSound);
}

int DemoRoom::GetAnimationFrame() const {
    return mAnimation != 0 ? render::GetAnimationFrame(mEngine, mAnimation, nullptr) : 0;
}

DemoRoom::SavedState DemoRoom::CaptureState() const {
    SavedState state;
    state.horiz = GetCamera().GetHorizAngle();
    state.vert = GetCamera().GetVertAngle();
    state.dist = GetCamera().GetViewDist();
    state.frame = GetAnimationFrame();
    state.playing = mAnimation != 0 && !render::IsAnimationStopped(mEngine, mAnimation);
    state.ended = mAnimationEnded;
    state.soundPlaying = IsSoundPlaying();
    state.soundEnded = mSoundEnded;
    state.sound = state.soundPlaying ? mSound : 0;
    return state;
}

bool DemoRoom::PersistMembers(void* object, GPersistState& state, int version) {
    auto* room = static_cast<DemoRoom*>(object);
    SavedState saved = state.IsSaving() ? room->CaptureState() : SavedState{};
    bool ok = PersistFloat(state, "Orbit Angle", saved.horiz, 0.0f);
    ok = PersistFloat(state, "Pitch", saved.vert, kOrbitPitch) && ok;
    ok = PersistFloat(state, "Distance", saved.dist, kOrbitDistance) && ok;
    ok = PersistInt(state, "Animation Frame", saved.frame, 0) && ok;
    ok = PersistBool(state, "Animation Playing", saved.playing, false) && ok;
    ok = PersistBool(state, "Animation Ended", saved.ended, false) && ok;
    ok = PersistBool(state, "Chime Playing", saved.soundPlaying, false) && ok;
    ok = PersistBool(state, "Chime Ended", saved.soundEnded, false) && ok;
    // The sound manager's save holds the playing chime under this id; a save of the first
    // form names none, and its chime is found by name.
    if (state.IsSaving() || version >= 2)
        ok = PersistInt(state, "Chime Sound", saved.sound, 0) && ok;
    if (!state.IsSaving()) {
        // Values are data: one that cannot stand keeps what the room has.
        if (!std::isfinite(saved.horiz) || !std::isfinite(saved.vert) ||
            !(saved.dist > 0.0f && saved.dist < 1.0e6f) || saved.frame < 0) {
            state.Report(GPersistState::kBadFileFormat, "The room's saved camera is unusable");
            return false;
        }
        room->mLoaded = saved;
        room->mHasLoaded = true;
    }
    return ok;
}

void DemoRoom::OnGameLoaded() {
    // The load gave the engine's scenes and animations up; the room takes its own again.
    mSceneHandle = 0;
    mScene = nullptr;
    LoadScene();
    mAnimation = render::LoadAnimation(mEngine, kAnimationName, -1, true);
    render::LockAnimation(mEngine, mAnimation);
    if (mHasLoaded)
        ClaimChime(mLoaded);
    // Under a stage the room is only the title's picture: the view and the crate are the
    // stage's.
    if (!mHasLoaded || HasStage()) {
        mHasLoaded = false;
        return;
    }
    mHasLoaded = false;
    const SavedState& saved = mLoaded;
    // The load put the engine's clock back to the save's time: the orbit goes on from there.
    mLastTime = mEngine.GetGameTime();
    GetCamera().SetVertAngle(saved.vert, false);
    GetCamera().SetViewDist(saved.dist, false);
    mOrbitStart =
        saved.horiz - (mOrbiting ? kOrbitRadiansPerMs * static_cast<float>(mLastTime) : 0.0f);
    Advance(mLastTime);

    int frames = 0;
    render::GetAnimationFrame(mEngine, mAnimation, &frames);
    const int target = frames > 0 ? std::min(saved.frame, frames - 1) : 0;
    mAnimationEnded = saved.ended;
    // The animator plays its restored record of the crate on by itself.
    const bool restored = GetAnimator() != nullptr && GetAnimator()->HasRecordOf(mAnimation);
    if (saved.playing && !restored) {
        const GNotification notify(this, kAnimationEnded);
        render::PlayAnimation(mEngine, mAnimation, false, &notify);
    }
    render::SkipAnimationTo(mEngine, mAnimation, target, 0);
    if (!saved.playing)
        render::StopAnimation(mEngine, mAnimation, 0, false);
}

void DemoRoom::ClaimChime(const SavedState& saved) {
    // The load ended the old game's sounds and brought the saved ones back, held paused until
    // their owners take them: the chime goes on from where the save heard it, not again.
    GSoundMgr* sounds = mEngine.m_SoundMgr.get();
    mSound = 0;
    mSoundEnded = saved.soundEnded;
    if (sounds == nullptr || !saved.soundPlaying)
        return;
    int id = saved.sound;
    if (id == 0)
        id = sounds->FindSoundByName(kSoundName);
    if (id == 0 || !sounds->HasSound(id)) {
        // Sound switched off, or the save's sounds could not be read: the chime is over.
        mSoundEnded = true;
        return;
    }
    mSound = id;
    sounds->ResumeSound(id);
}
