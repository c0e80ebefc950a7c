#pragma once
// An animation: a cached engine resource holding a timeline of frames with two lists of
// timed events, model actions and all others. It is read from an ".anm" file or built through
// the Add operations; the engine advances it by the elapsed game time, and at each frame it
// passes it poses its models and fires that frame's events; at its last frame it posts its
// notification and stops or plays again.
#include "engine/core/notify.h"
#include "engine/core/render_services.h"
#include "engine/render/anim_event.h"

#include <memory>
#include <string>
#include <vector>

class LineSource;

namespace render {

class GMorph;

// m_Flags bits.
enum : int {
    kAnimPaused = 1,
    kAnimLoop = 2,
    kAnimPlaying = 4,
    kAnimInterpolate = 8,
    kAnimJustStarted = 16,
    kAnimOwnerDriven = 32,
    kAnimBuiltIn = 64,
    kAnimFromSave = 256,
};

// Results of the file reader and its hooks.
enum : int { kReadDone = 0, kReadDoneSkip = 1, kReadError = 2, kReadFatal = 3 };

class GAnimation : public ::GAnimation {
public:
    explicit GAnimation(const char* name);
    ~GAnimation() override;

    // ---- resource ----
    void Load() override;
    int Unload() override;
    int Lock() override;
    int Unlock() override;
    bool IsLocked() const override;
    bool Persist(GPersistState& state) override;
    void OnResourcesLoaded(int value) override;
    bool HasTrackData() const override { return !m_Events.empty() || !m_Actions.empty(); }
    // A new animation of this one's class under the name, with the events of the kinds in
    // the mask (model actions with bit 1).
    virtual GAnimation* Clone(const char* name, int kindMask);

    // ---- playback ----
    void Play(bool loop, const GNotification* notification);
    void Stop(int kindMask, int keepNotification) override;
    void Pause() override;
    void Resume() override;
    void Update(int elapsedMs, int kindMask) override;
    void SkipTo(int frame, int kindMask);
    void SkipFrames(int frames, int kindMask) { SkipTo(m_CurFrame + frames, kindMask); }
    void SetInterpolation(bool on);
    int GetFrameTime() const;

    // ---- building ----
    virtual void AddEvent(GAnimEvent* event);
    virtual void AddModelAction(int frame, const char* action, const GMatrix* transform,
                                bool absolute);
    virtual void AddLoadedEvent(GAnimEvent* event);
    virtual void AddNote(int frame, const char* text);
    virtual void AddMeshTexture(int frame, GModelHandle model, int mesh, int group,
                                GTextureHandle texture);
    virtual void AddMeshVisibility(int frame, GModelHandle model, int mesh, int group,
                                   bool visible);
    virtual void AddMorph(int frame, GAnimationHandle source, int targetFrame, int frameCount);
    virtual void AddNotify(int frame, const GNotification& notification);
    virtual void AddSound(int frame, int type, const char* name, int volume, bool is3D,
                          const GVector3& position, GModelHandle model, float minDistance,
                          float maxDistance);
    virtual void AddSceneTexture(int frame, GSceneHandle scene, const char* model,
                                 GTextureHandle texture);
    virtual void AddSceneVisibility(int frame, GSceneHandle scene, const char* model, bool visible);

    // ---- the file reader's hooks for sections of a subclass ----
    // 0: the subclass reads the section; 1: skip the line quietly; 2: not recognised.
    virtual int ClassifySection(const char* section);
    virtual int ReadSection(LineSource& source, int& lineCounter, const char* section);
    virtual int ReadSectionLine(int frame, const char* section, const char* rest);

    // ---- file ----
    void LoadFile();
    // Reads the lines of an animation file; the path names it in messages.
    int ReadFile(LineSource& source, const char* path);
    // Reads only the sections that name models (header, actions, mesh textures, visibility).
    void ReadHeader();
    void LoadEventResources();

    // ---- queries ----
    GModelActionEvent* FindModelAction(const GModel* model) const;
    GMatrix GetModelTransform(const GModel* model, int frame, int mesh);
    GMatrix GetActionTransform(const char* action, int frame, int mesh);
    void ListModels(std::vector<std::string>& names, std::vector<int>& modes) const;
    bool ForEachTrack(bool (*callback)(GAnimEvent& event, void* data), int kindMask, void* data);
    // Poses the models of one model (all with null) at their first frame again.
    void Detach(const GModel* model);
    void AttachMorph(GMorph* morph);
    void DetachMorph(GMorph* morph);
    // The handle of this animation in the engine's table (0 when it is not there).
    GAnimationHandle GetHandle() const;

    bool IsPlaying() const { return (m_Flags & kAnimPlaying) != 0; }
    bool IsPaused() const { return (m_Flags & kAnimPaused) != 0; }
    const std::vector<std::unique_ptr<GAnimEvent>>& GetEvents() const { return m_Events; }
    const std::vector<std::unique_ptr<GModelActionEvent>>& GetModelActions() const {
        return m_Actions;
    }

    int m_CurFrame = 0;
    float m_Interp = 0.0f;
    int m_NumFrames = 0;
    int m_FrameRate = 0;
    int m_ElapsedTime = 0;
    GNotification m_Notify;
    std::string m_Extension = ".anm";

protected:
    // An empty animation of this class (Clone fills it in).
    virtual GAnimation* MakeEmpty(const char* name) const { return new GAnimation(name); }
    void StepTo(float frame, int kindMask);
    void ApplyActions(float frame, int kindMask);
    void FireEvents(int kindMask);
    // The first frame after the current one at which an event of the event list acts.
    int NextEventFrame(int kindMask) const;
    void End();
    // Poses the model actions at the current frame and fraction from their first frame.
    void Repose();
    void AddModelActionNow(int frame, const char* action, const GMatrix* transform, bool absolute);
    void ClearEvents();
    // Opens "<name><extension>", or "default<extension>" after the missing-resource report;
    // 0 when neither opens.
    std::uint32_t OpenFile(std::string& path);

    std::vector<std::unique_ptr<GAnimEvent>> m_Events;
    std::vector<std::unique_ptr<GModelActionEvent>> m_Actions;
    std::vector<GMorph*> m_Morphs;

private:
    friend class GAnimationReader;
};

// Makes the engine create plain animations of this library for names nobody else creates.
void InstallAnimationMaker();

} // namespace render
