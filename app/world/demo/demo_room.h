#pragma once
// The demo's showcase room: while no stage's scene is current (the -room run, and under the
// title), the demo shows its first room through the engine's own operations. It loads the room
// scene, the crate with its turning animation and the chime, orbits the camera round the room
// with the game time and draws each frame through the renderer the display chose (the 3D
// device, or the software rasterizer).
// Its state (camera, animation frame, sound) is part of the engine's save games: the room is a
// core object of the save, found again by its serial.
#include "app/anim/animated_control.h"
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"
#include "engine/render/camera.h"
#include "engine/render/render_hooks.h"

#include <memory>
#include <string>

class GPersistState;
class Animator;
class Ventrix;
namespace render {
class GScene;
}

class DemoRoom : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
public:
    // Notification codes.
    enum : int { kAnimationEnded = 1, kSoundEnded = 2 };
    static constexpr const char* kSceneName = "room";
    static constexpr const char* kModelName = "crate";
    static constexpr const char* kAnimationName = "spin";
    static constexpr const char* kSoundName = "chime.wav";
    // The room's ambient sound track.
    static constexpr const char* kAmbientTrack = "room";
    // The signal lamp's sequence, shown in a corner of the screen.
    static constexpr const char* kLampSequence = "lamp.seq";
    // One orbit every 24 seconds of game time.
    static constexpr float kOrbitRadiansPerMs = 6.2831853f / 24000.0f;

    // Whether the game's files hold the room's scene.
    static bool IsInData();

    explicit DemoRoom(Ventrix& engine);
    ~DemoRoom() override;

    // Loads the room's resources and starts the animation and, when the room is shown
    // (`shown`), its chime. A run that keeps the room without showing it (the title's) hears
    // none of it: the first sound of such a run is the title's own. Missing files are reported
    // by the resources themselves.
    void Start(int gameTime, bool shown);
    // Plays the room's ambient sound track once the application has its manager.
    void StartAmbience();
    void Notify(int code) override;
    // Places the camera on its orbit for the game time.
    void Advance(int gameTime);
    // A still camera stays where the orbit starts (renderer comparisons).
    void SetOrbiting(bool on) { mOrbiting = on; }
    // The game's camera drives the view from now on: the orbit no longer places it.
    void ReleaseCamera() { mCameraReleased = true; }
    // Draws the frame into the screen (the caller presents it).
    void Draw();

    // After a load of a save game: the load released the engine's scenes and animations, so
    // the room takes its own again by name, then goes back to the state the save held.
    void OnGameLoaded();

    // The engine's camera (it saves and loads with the engine).
    render::GCamera& GetCamera() const;
    render::GScene* GetScene() const { return mScene; }
    render::GSceneHandle GetSceneHandle() const { return mSceneHandle; }
    render::GModelHandle GetModel() const { return mModel; }
    render::GAnimationHandle GetAnimation() const { return mAnimation; }
    int GetSound() const { return mSound; }
    bool IsSoundPlaying() const;
    int GetAnimationFrame() const;
    bool HasAnimationEnded() const { return mAnimationEnded; }
    bool HasSoundEnded() const { return mSoundEnded; }
    // The application's animator, which turns the crate; null without the application.
    Animator* GetAnimator() const;
    const AnimatedControl& GetLamp() const { return mLamp; }

private:
    // What a save holds of the room.
    struct SavedState {
        float horiz = 0.0f;
        float vert = 0.0f;
        float dist = 0.0f;
        int frame = 0;
        bool playing = false;
        bool ended = false;
        bool soundPlaying = false;
        bool soundEnded = false;
        int sound = 0; // the sound manager's id of the playing chime
    };
    static bool PersistMembers(void* object, GPersistState& state, int version);
    SavedState CaptureState() const;
    void LoadScene();
    void PlayChime();
    void ClaimChime(const SavedState& saved);
    void ShowLamp();
    void StartCrate();

    Ventrix& mEngine;
    render::GSceneHandle mSceneHandle = 0; // locked while the room lives
    render::GScene* mScene = nullptr;
    render::GModelHandle mModel = 0;
    render::GAnimationHandle mAnimation = 0;
    int mSound = 0;
    bool mAnimationEnded = false;
    bool mSoundEnded = false;
    // The orbit angle at game time 0; a load moves it so the camera continues from its place.
    float mOrbitStart = 0.0f;
    int mLastTime = 0;
    bool mOrbiting = true;
    bool mCameraReleased = false;
    // The state the last load read, until the load is complete.
    SavedState mLoaded;
    bool mHasLoaded = false;
    // The crate's turn waits for the application's animator.
    bool mCratePending = false;
    AnimatedControl mLamp;
};
