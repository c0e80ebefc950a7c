/*
 * Gives an animation one interface for unlike events: a base class whose operations mostly do
 * nothing, and derived classes that override the ones they need. Each derived constructor passes
 * its fixed kind and capability bits to the base, so a holder can select events by mask without
 * knowing their type. An event is copied through Clone, which starts the copy without the playing
 * sound, locks or active state of its source. Resources are named by handles or names and are held
 * only between LockResources and UnlockResources.
 */
#pragma once
// The timed events of an animation: model actions, mesh and scene visibility and textures,
// morphs, sounds and notifications. Each fires at its start frame; some also act on every
// frame (model actions) or follow the animation's pause, resume, stop and end.
#include "engine/core/matrix.h"
#include "engine/core/notify.h"
#include "engine/core/resource.h"
#include "engine/core/vector3.h"
#include "engine/render/render_hooks.h"

#include <memory>
#include <string>

namespace render {

class GAnimation;
class GModel;
class GModelAction;

// Event kinds (one bit each, so masks select several).
enum : int {
    kEventModelAction = 1,
    kEventMeshTexture = 2,
    kEventMeshVisibility = 4,
    kEventSceneTexture = 8,
    // Masks add up: 8 | 16 = 24 selects both kinds of scene event.
    kEventSceneVisibility = 16,
    kEventSound = 32,
    kEventNotify = 64,
    kEventMorph = 128,
    kEventGame = 256,
};

// Capabilities: which of the optional operations an event has.
enum : int {
    // A sound event combines the first three into 7 and a model action has only the 8; the other
    // event classes here pass 0.
    kEventCanPause = 1,
    kEventCanResume = 2,
    kEventCanStop = 4,
    kEventCanApplyFrame = 8,
    kEventCanEnd = 16,
};

// Holds the start frame and the two bit fields that every event has. Clone is the one operation a
// derived class must supply.
class GAnimEvent {
public:
    GAnimEvent(int frame, int kind, int capabilities)
        : m_Frame(frame), m_Kind(kind), m_Capabilities(capabilities) {}
    // Virtual because events are handled through base pointers and some of them own an action or
    // strings.
    virtual ~GAnimEvent() = default;
    GAnimEvent(const GAnimEvent&) = default;
    GAnimEvent& operator=(const GAnimEvent&) = delete;

    // The overrides here return an object made with new, so the caller owns the result.
    virtual GAnimEvent* Clone(GAnimation& owner) const = 0;
    virtual void Execute(GAnimation&) {}
    // By default a resource is loaded by locking it once and letting go again, which leaves no
    // lock behind. The scene events rely on this; classes that can load without a lock override
    // it.
    virtual void LoadResources() {
        LockResources();
        UnlockResources();
    }
    virtual void LockResources() {}
    virtual void UnlockResources() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual void End() {}
    virtual void Stop(bool) {}
    virtual void ApplyFrame(int) {}

    int m_Frame;
    int m_Kind;
    int m_Capabilities;
};

// Owns one model action and plays it from the start frame on. It is active from Execute until the
// action ends, Stop is called, or a frame before the start is asked for.
class GModelActionEvent : public GAnimEvent {
public:
    // Takes the action; a null transform means none.
    GModelActionEvent(int frame, std::unique_ptr<GModelAction> action, const GMatrix* transform,
                      bool absolute);
    GModelActionEvent(const GModelActionEvent& source);
    ~GModelActionEvent() override;

    GAnimEvent* Clone(GAnimation&) const override { return new GModelActionEvent(*this); }
    void Execute(GAnimation& animation) override;
    void LoadResources() override;
    void LockResources() override;
    void UnlockResources() override;
    // Only the flag drops: the model keeps its present pose and the action stays ready for another
    // Execute.
    void Stop(bool) override { m_Active = false; }
    void ApplyFrame(int frame) override;
    // Blends the model towards the action's next frame by t.
    void Interpolate(int frame, float t);

    GModel* GetModel() const;
    // The event must have an action here, while GetModel also accepts an event without one.
    GModelAction& GetAction() const { return *m_Action; }
    // 0 relative, 1 offset by a transform, 2 absolute.
    int GetPlacementMode() const { return m_HasTransform ? 1 : m_Absolute ? 2 : 0; }

    std::unique_ptr<GModelAction> m_Action;
    GMatrix m_Transform;
    bool m_HasTransform = false;
    // Also true whenever a transform was given, so m_HasTransform has to be tested first to tell
    // the two placements apart.
    bool m_Absolute = false;
    bool m_Active = false;
    // Not owned. Execute sets it, so it is null before the first run and in a fresh copy.
    GAnimation* m_Animation = nullptr;
};

class GMeshTextureEvent : public GAnimEvent {
public:
    GMeshTextureEvent(int frame, GModelHandle model, int mesh, int group, GTextureHandle texture)
        : GAnimEvent(frame, kEventMeshTexture, 0), m_Model(model), m_Mesh(mesh), m_Group(group),
          m_Texture(texture) {}
    GAnimEvent* Clone(GAnimation&) const override { return new GMeshTextureEvent(*this); }
    void Execute(GAnimation& animation) override;
    void LoadResources() override;
    void LockResources() override;
    void UnlockResources() override;

    GModelHandle m_Model;
    int m_Mesh;
    // Runs from -1 up to the group count less one; Execute logs and skips a value outside that
    // range.
    int m_Group;
    GTextureHandle m_Texture;
};

class GMeshVisibilityEvent : public GAnimEvent {
public:
    GMeshVisibilityEvent(int frame, GModelHandle model, int mesh, int group, bool visible)
        : GAnimEvent(frame, kEventMeshVisibility, 0), m_Model(model), m_Mesh(mesh), m_Group(group),
          m_Visible(visible) {}
    GAnimEvent* Clone(GAnimation&) const override { return new GMeshVisibilityEvent(*this); }
    void Execute(GAnimation& animation) override;
    void LoadResources() override;
    void LockResources() override;
    void UnlockResources() override;

    GModelHandle m_Model;
    int m_Mesh;  // -1: the whole model
    int m_Group; // -1: the whole mesh
    bool m_Visible;
};

// Names its model by a string within the scene, since it holds a handle only for the scene and the
// texture.
class GSceneTextureEvent : public GAnimEvent {
public:
    GSceneTextureEvent(int frame, GSceneHandle scene, const char* model, GTextureHandle texture);
    GAnimEvent* Clone(GAnimation&) const override { return new GSceneTextureEvent(*this); }
    void Execute(GAnimation& animation) override;
    void LockResources() override;
    void UnlockResources() override;

    GSceneHandle m_Scene;
    GTextureHandle m_Texture;
    std::string m_ModelName; // at most 31 characters
};

class GSceneVisibilityEvent : public GAnimEvent {
public:
    GSceneVisibilityEvent(int frame, GSceneHandle scene, const char* model, bool visible);
    GAnimEvent* Clone(GAnimation&) const override { return new GSceneVisibilityEvent(*this); }
    void Execute(GAnimation& animation) override;
    void LockResources() override;
    void UnlockResources() override;

    GSceneHandle m_Scene;
    std::string m_ModelName; // at most 31 characters
    bool m_Visible;
};

// Plays a sound at its start frame and keeps the id, so that pausing and resuming the animation
// can act on the same sound.
class GSoundEvent : public GAnimEvent {
public:
    GSoundEvent(int frame, int type, const char* name, int volume, bool is3D,
                const GVector3& position, GModelHandle model, float minDistance, float maxDistance);
    GAnimEvent* Clone(GAnimation&) const override;
    void Execute(GAnimation& animation) override;
    void LoadResources() override;
    // There is nothing to hold for a sound, so the default LoadResources would load nothing; that
    // is why this class has its own.
    void LockResources() override {}
    void UnlockResources() override {}
    void Pause() override;
    void Resume() override;
    // Stopping the animation leaves the sound playing; owners call StopSound.
    virtual void StopSound(bool keepNotification);

    GResourceName m_Name;
    int m_Type;
    // 0 while no sound belongs to this event: before Execute, after StopSound and in a copy.
    int m_SoundId = 0;
    int m_Volume;
    bool m_Is3D;
    // A position by itself without a model, and an offset from the centre of the model's bounds
    // with one.
    GVector3 m_Position;
    GModelHandle m_Model;
    float m_MinDistance;
    float m_MaxDistance;
};

// Carries either a notification for the engine or a text for the note hook. The constructor
// decides which, and m_HasText records it, so an empty text still counts as a text.
class GNotifyEvent : public GAnimEvent {
public:
    GNotifyEvent(int frame, const GNotification& notification)
        : GAnimEvent(frame, kEventNotify, 0), m_Notify(notification) {}
    GNotifyEvent(int frame, std::string text)
        : GAnimEvent(frame, kEventNotify, 0), m_Text(std::move(text)), m_HasText(true) {}
    GAnimEvent* Clone(GAnimation&) const override { return new GNotifyEvent(*this); }
    void Execute(GAnimation& animation) override;

    GNotification m_Notify;
    std::string m_Text;
    bool m_HasText = false;
};

// Starts a morph towards a frame of another animation, which it locks as a resource while it is
// itself locked.
class GMorphEvent : public GAnimEvent {
public:
    GMorphEvent(int frame, GAnimationHandle source, int targetFrame, int frameCount)
        : GAnimEvent(frame, kEventMorph, 0), m_Source(source), m_TargetFrame(targetFrame),
          m_FrameCount(frameCount) {}
    GAnimEvent* Clone(GAnimation&) const override;
    void Execute(GAnimation& animation) override;
    void LoadResources() override;
    void LockResources() override;
    void UnlockResources() override;

    GAnimationHandle m_Source;
    int m_TargetFrame;
    int m_FrameCount;
    // Locks asked for and not yet given back; the source is asked for its lock only when this
    // leaves 0.
    int m_LockCount = 0;
};

} // namespace render
