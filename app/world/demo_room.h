#pragma once
// The stand-in's room: until the game's stages and scenes exist, the demo shows its first room
// through the engine's own operations. It loads the room scene, the crate with its turning
// animation and the chime, orbits the camera round the room with the game time and draws each
// frame through the renderer the display chose (the 3D device, or the software rasterizer).
// Its state (camera, animation frame, sound) is saved to a small text file and read back.
#include "app/anim/animated_control.h"
#include "engine/core/notify.h"
#include "engine/render/camera.h"
#include "engine/render/render_hooks.h"

#include <memory>
#include <string>

class Animator;
class Ventrix;
namespace render {
class GScene;
}

class DemoRoom : public GNotifyTarget {
public:
    // Notification codes.
    enum : int { kAnimationEnded = 1, kSoundEnded = 2 };
    static constexpr const char* kSceneName = "room";
    static constexpr const char* kModelName = "crate";
    static constexpr const char* kAnimationName = "spin";
    static constexpr const char* kSoundName = "chime.wav";
    // The signal lamp's sequence, shown in a corner of the screen.
    static constexpr const char* kLampSequence = "lamp.seq";
    // One orbit every 24 seconds of game time.
    static constexpr float kOrbitRadiansPerMs = 6.2831853f / 24000.0f;

    // Whether the game's files hold the room's scene.
    static bool IsInData();

    explicit DemoRoom(Ventrix& engine);
    ~DemoRoom() override;

    // Loads the room's resources and starts the animation and the sound. Missing files are
    // reported by the resources themselves.
    void Start(int gameTime);
    void Notify(int code) override;
    // Places the camera on its orbit for the game time.
    void Advance(int gameTime);
    // A still camera stays where the orbit starts (renderer comparisons).
    void SetOrbiting(bool on) { mOrbiting = on; }
    // Draws the frame into the screen (the caller presents it).
    void Draw();

    // Writes the room's state to the file through a temporary file; false with a message.
    bool Save(const std::string& path, std::string& error) const;
    // Reads a state Save wrote and puts the room back in it; false with a message naming the
    // file and line, changing nothing, for a file that is not one.
    bool Load(const std::string& path, std::string& error);

    render::GCamera& GetCamera() { return mCamera; }
    render::GScene* GetScene() const { return mScene; }
    render::GModelHandle GetModel() const { return mModel; }
    render::GAnimationHandle GetAnimation() const { return mAnimation; }
    int GetSound() const { return mSound; }
    bool IsSoundPlaying() const;
    int GetAnimationFrame() const;
    bool HasAnimationEnded() const { return mAnimationEnded; }
    bool HasSoundEnded() const { return mSoundEnded; }
    Animator* GetAnimator() const { return mAnimator.get(); }
    const AnimatedControl& GetLamp() const { return mLamp; }

private:
    void LoadScene();
    void PlayChime();
    void ShowLamp();

    Ventrix& mEngine;
    render::GCamera mCamera;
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
    // Until the game's application makes it, the room keeps the animator its crate turns by.
    std::unique_ptr<Animator> mAnimator;
    AnimatedControl mLamp;
};
