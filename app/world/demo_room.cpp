/*
 * Runs a demo room: a 3D scene and an animated model seen by an orbiting camera, with a sound and
 * a 2D lamp sprite on top. Start sets camera and lights and loads the assets; then Advance moves
 * camera and lamp to a game time and Draw renders the frame. The orbit angle is computed from the
 * game time and mOrbitStart, so Start and Load pick mOrbitStart to get the angle they need. Save
 * and Load keep camera, animation and sound in a short text file.
 */
#include "app/world/demo_room.h"

#include "app/anim/animator.h"
#include "engine/core/region.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/model_draw.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_context.h"
#include "engine/render/scene.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/config_file.h"
#include "engine/storage/file_mgr.h"
#include "platform/os/atomic_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <typeinfo>

namespace {

// The room is 512 x 256 x 512; the camera circles its middle from above the walls.
const GVector3 kOrbitTarget(256.0f, 40.0f, 256.0f);
constexpr float kOrbitDistance = 600.0f;
constexpr float kOrbitPitch = 0.62f;
constexpr std::uint32_t kBackground = 0x101820;
// The lamp over the room that lights the models (the light maps carry the scene's own light).
const GVector3 kLamp(300.0f, 400.0f, 160.0f);
constexpr const char* kSaveMagic = "tq5 demo room 1";

} // namespace

// Looks only for the scene description, not for the model, animation or sound; without a file
// manager the answer is false.
bool DemoRoom::IsInData() {
    const std::string description = std::string(kSceneName) + ".scn";
    return gFileMgr != nullptr && gFileMgr->Exists(description.c_str());
}

DemoRoom::DemoRoom(Ventrix& engine) : mEngine(engine) {}

DemoRoom::~DemoRoom() {
    // The animator goes first, while the animation and model it works on are still locked. Each
    // unlock below pairs with a lock taken in Start or LoadScene.
    mAnimator.reset();
    if (mSceneHandle != 0)
        render::UnlockScene(mEngine, mSceneHandle);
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
    // The screenshot test checks the room's pixels only when its scene can draw.
    const char* drawing = mScene == nullptr || typeid(*mScene) == typeid(render::GScene) ? "none"
                          : mEngine.m_HardwareScene ? "3D device"
                                                    : "software";
    // typeid compares the exact type, so a class derived from GScene does not count as the plain
    // one. A scene that failed to load is logged as "none".
    mEngine.LogError("Room scene drawing: %s", drawing);
}

void DemoRoom::Start(int gameTime) {
    const GDisplayState& display = GetDisplayState();
    mCamera.SetProjection(display.mViewSize.cx, display.mViewSize.cy, 0, 0, 0);
    mCamera.SetTargetPos(kOrbitTarget, false);
    mCamera.SetViewDist(kOrbitDistance, false);
    mCamera.SetVertAngle(kOrbitPitch, false);
    mEngine.SetLightPos(kLamp);
    mEngine.m_ShadowLightPos = kLamp;
    mLastTime = gameTime;
    // Cancels the time already passed, so the orbit begins at angle 0: at a rate of 0.001 and time
    // 5000 this is -5, and Advance adds 5 again.
    mOrbitStart = mOrbiting ? -kOrbitRadiansPerMs * static_cast<float>(gameTime) : 0.0f;
    Advance(gameTime);

    LoadScene();
    mModel = render::LoadModel(mEngine, kModelName, -1, true);
    render::LockModel(mEngine, mModel);
    render::SetModelVisible(mEngine, mModel, true);
    mAnimation = render::LoadAnimation(mEngine, kAnimationName, -1, true);
    render::LockAnimation(mEngine, mAnimation);
    mAnimator = std::make_unique<Animator>(mEngine);
    mAnimator->StartAnimationByName(kAnimationName, false, GNotification(this, kAnimationEnded),
                                    false, false, false);
    PlayChime();
    ShowLamp();
}

void DemoRoom::ShowLamp() {
    // If the description cannot be parsed, the room goes on without showing the lamp.
    ConfigFile description(kLampSequence);
    if (!description.Parse(true))
        return;
    description.SetSection("");
    const std::unique_ptr<AnimSequence> lamp = AnimSequence::Create(description);
    lamp->Preload();
    mLamp.SetSequence(GPoint(12, 32), *lamp);
    mLamp.Show(true);
}

// Used by Start and Load. Without a sound manager mSound stays 0, which IsSoundPlaying takes as
// silent.
void DemoRoom::PlayChime() {
    mSoundEnded = false;
    mSound = 0;
    if (!mEngine.m_SoundMgr)
        return;
    const GNotification ended(this, kSoundEnded);
    mSound = mEngine.m_SoundMgr->PlaySound(kSoundSFX, kSoundName, 100.0f, false, 0, &ended);
}

// Only records that something ended; Save writes the two marks out.
void DemoRoom::Notify(int code) {
    if (code == kAnimationEnded)
        mAnimationEnded = true;
    else if (code == kSoundEnded)
        mSoundEnded = true;
}

void DemoRoom::Advance(int gameTime) {
    mLastTime = gameTime;
    const float turned = mOrbiting ? kOrbitRadiansPerMs * static_cast<float>(gameTime) : 0.0f;
    // remainder brings the angle into -pi to pi, so 4.0 becomes -2.283. Since nothing is added up
    // from frame to frame, the same time gives the same angle again.
    mCamera.SetHorizAngle(std::remainder(mOrbitStart + turned, 6.2831853f), false);
    mCamera.Update();
    mLamp.OnUpdate(gameTime);
}

void DemoRoom::Draw() {
    mEngine.ClearViewport(kBackground, true, true);
    render::GFrameSettings settings;
    settings.lightPos = mEngine.m_LightPos;
    settings.shadowLightPos = mEngine.m_ShadowLightPos;
    mEngine.BeginRender();
    render::StartRender(mCamera, mEngine.GetViewportRect(), settings);
    render::RenderScene(mEngine, mSceneHandle, 0);
    render::RenderModels(mEngine, &mModel, 1, nullptr);
    render::EndRender();
    mEngine.EndRender();
    // The lamp is drawn after the 3D frame has ended, straight onto the screen sprite and limited
    // to its own rectangle. Without a screen sprite it is left out.
    if (const std::uint32_t screen = GetDisplayState().mScreenSprite) {
        GRegion whole;
        whole.AddRect(mLamp.GetRect());
        mLamp.Draw(screen, whole);
    }
}

bool DemoRoom::IsSoundPlaying() const {
    return mSound != 0 && mEngine.m_SoundMgr && mEngine.m_SoundMgr->IsPlaying(mSound);
}

int DemoRoom::GetAnimationFrame() const {
    return mAnimation != 0 ? render::GetAnimationFrame(mEngine, mAnimation, nullptr) : 0;
}

// Stores the resulting camera angle, not mOrbitStart, which depends on this run's clock.
// "animation 12 1 0" means frame 12, playing, end not reported. The stream writes six significant
// digits, so 1.2345678 is saved as 1.23457.
bool DemoRoom::Save(const std::string& path, std::string& error) const {
    std::ostringstream text;
    text << kSaveMagic << "\n";
    text << "camera " << mCamera.GetHorizAngle() << " " << mCamera.GetVertAngle() << " "
         << mCamera.GetViewDist() << "\n";
    text << "animation " << GetAnimationFrame() << " "
         << (render::IsAnimationStopped(mEngine, mAnimation) ? 0 : 1) << " "
         << (mAnimationEnded ? 1 : 0) << "\n";
    text << "sound " << (IsSoundPlaying() ? 1 : 0) << " " << (mSoundEnded ? 1 : 0) << "\n";
    if (!plat::WriteFileAtomically(path, text.str())) {
        error = "Error writing " + path;
        return false;
    }
    return true;
}

// Reads everything into locals first and changes the room only after all three lines were
// accepted, so a refused file leaves the room as it was.
bool DemoRoom::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Error opening " + path;
        return false;
    }
    float horiz = 0, vert = 0, dist = 0;
    int frame = 0, playing = 0, ended = 0, soundPlaying = 0, soundEnded = 0;
    bool haveCamera = false, haveAnimation = false, haveSound = false;
    std::string line;
    int number = 0;
    // Returns false so that a caller can write "return fail(...)"; the error reads like "path(3):
    // bad camera".
    auto fail = [&](const char* what) {
        error = path + "(" + std::to_string(number) + "): " + what;
        return false;
    };
    number = 1;
    // The file is opened in binary, so a first line ending in a carriage return does not match.
    if (!std::getline(in, line) || line != kSaveMagic)
        return fail("not a saved demo room");
    // The file is a few short lines; a long one is not a save of the room.
    while (number < 16 && std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "camera") {
            // A distance of 0 or less, or of a million or more, is refused along with values that
            // are not finite.
            haveCamera = static_cast<bool>(words >> horiz >> vert >> dist) &&
                         std::isfinite(horiz) && std::isfinite(vert) && std::isfinite(dist) &&
                         dist > 0.0f && dist < 1.0e6f;
            if (!haveCamera)
                return fail("bad camera");
        } else if (key == "animation") {
            haveAnimation = static_cast<bool>(words >> frame >> playing >> ended) && frame >= 0;
            if (!haveAnimation)
                return fail("bad animation");
        } else if (key == "sound") {
            haveSound = static_cast<bool>(words >> soundPlaying >> soundEnded);
            if (!haveSound)
                return fail("bad sound");
        } else if (!key.empty()) {
            // Blank lines are skipped. When a key comes twice, the later line counts.
            return fail("unknown line");
        }
    }
    if (!haveCamera || !haveAnimation || !haveSound)
        return fail("incomplete");

    mCamera.SetVertAngle(vert, false);
    mCamera.SetViewDist(dist, false);
    // Solves Advance's formula for the start: with a rate of 0.001, time 2000 and a saved angle of
    // 1.5 it is -0.5, and -0.5 + 2 gives 1.5 again. A save thus resumes at its angle whatever the
    // clock says now.
    mOrbitStart = horiz - (mOrbiting ? kOrbitRadiansPerMs * static_cast<float>(mLastTime) : 0.0f);
    Advance(mLastTime);

    int frames = 0;
    render::GetAnimationFrame(mEngine, mAnimation, &frames);
    // Keeps the frame inside the animation: of 40 frames, a saved 55 becomes 39. An animation
    // without frames gives 0.
    const int target = frames > 0 ? std::min(frame, frames - 1) : 0;
    mAnimationEnded = ended != 0;
    if (playing != 0) {
        // Passed again so that the resumed animation still reports its end to Notify.
        const GNotification notify(this, kAnimationEnded);
        render::PlayAnimation(mEngine, mAnimation, false, &notify);
    }
    render::SkipAnimationTo(mEngine, mAnimation, target, 0);
    if (playing == 0)
        render::StopAnimation(mEngine, mAnimation, 0, false);

    // The old sound is stopped before PlayChime replaces the handle, after which it could no
    // longer be reached.
    if (mEngine.m_SoundMgr && mSound != 0)
        mEngine.m_SoundMgr->StopSound(mSound, false);
    mSound = 0;
    // The save holds no position within the sound, so it is played anew.
    if (soundPlaying != 0)
        PlayChime();
    // Must come last, because PlayChime resets the mark.
    mSoundEnded = soundEnded != 0;
    return true;
}
