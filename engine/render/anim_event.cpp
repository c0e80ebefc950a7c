/*
 * Carries out the events of an animation on models, scenes, sounds and morphs. Execute does the
 * work of an event when its frame comes; a model action is only armed there and then moves through
 * ApplyFrame and Interpolate. Models, morph sources and the sound manager are looked up at each
 * use instead of being held as pointers, so something that has gone away turns the call into a
 * no-op. Scene events and text notes go through RenderHooks and do nothing when the hook is not
 * set. LockResources and UnlockResources have to be called in pairs, as they pass the request on
 * to the resources.
 */
#include "engine/render/anim_event.h"

#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/model.h"
#include "engine/render/model_action.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_error.h"

namespace render {

namespace {

// Turns a handle into a model for the helpers below. Null means that there is no engine or no such
// model, and each caller tests for it.
GModel* ModelOf(GModelHandle handle) {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? GetModel(*engine, handle) : nullptr;
}

void LoadModelOf(GModelHandle handle) {
    if (GModel* model = ModelOf(handle))
        model->Touch();
}

void LockModelOf(GModelHandle handle) {
    if (GModel* model = ModelOf(handle))
        model->Lock();
}

void UnlockModelOf(GModelHandle handle) {
    if (GModel* model = ModelOf(handle))
        model->Unlock();
}

// Scenes are reached only through hooks. A zero handle or an unset hook means there is nothing to
// lock.
void LockScene(GSceneHandle scene) {
    if (scene != 0 && RenderHooks().scenes.lock != nullptr)
        RenderHooks().scenes.lock(scene);
}

void UnlockScene(GSceneHandle scene) {
    if (scene != 0 && RenderHooks().scenes.unlock != nullptr)
        RenderHooks().scenes.unlock(scene);
}

GSoundMgr* SoundMgr() {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->m_SoundMgr.get() : nullptr;
}

// Cuts a model name to 31 characters, so a name of 40 keeps its first 31, and turns null into an
// empty string.
std::string SceneModelName(const char* name) {
    return std::string(name != nullptr ? name : "").substr(0, 31);
}

} // namespace

// ---- model actions ----

GModelActionEvent::GModelActionEvent(int frame, std::unique_ptr<GModelAction> action,
                                     const GMatrix* transform, bool absolute)
    : GAnimEvent(frame, kEventModelAction, kEventCanApplyFrame), m_Action(std::move(action)) {
    // A transform makes the event absolute whatever the caller passed in absolute; that argument
    // counts only without one.
    if (transform != nullptr) {
        m_Transform = *transform;
        m_HasTransform = true;
        m_Absolute = true;
    } else {
        m_Absolute = absolute;
    }
}

// Clones the action, so that the two events never advance the same one. The active flag and the
// animation pointer are not taken over: a copy starts idle until its own Execute. The source must
// have an action.
GModelActionEvent::GModelActionEvent(const GModelActionEvent& source)
    : GAnimEvent(source), m_Action(source.m_Action->Clone(nullptr)),
      m_Transform(source.m_Transform), m_HasTransform(source.m_HasTransform),
      m_Absolute(source.m_Absolute) {}

// Only a pointer to this event's own action is cleared; an action that another event has set on
// the model since then stays.
GModelActionEvent::~GModelActionEvent() {
    // The model must not keep pointing at an action that goes away.
    if (GModel* model = GetModel(); model != nullptr && model->m_CurAction == m_Action.get())
        model->m_CurAction = nullptr;
}

GModel* GModelActionEvent::GetModel() const {
    return m_Action != nullptr ? m_Action->GetModel() : nullptr;
}

// Places the model and arms the event. The pose does not change here: ApplyFrame does that on the
// frames that follow.
void GModelActionEvent::Execute(GAnimation& animation) {
    m_Animation = &animation;
    if (m_HasTransform)
        if (GModel* model = GetModel())
            model->SetMeshTransform(m_Transform, -1);
    m_Active = true;
}

// Moves the action to the frame counted from the event's start: an event at frame 10 asked for
// frame 14 sets action frame 4. A frame before the start disarms the event, and it then needs
// another Execute.
void GModelActionEvent::ApplyFrame(int frame) {
    if (frame < m_Frame) {
        m_Active = false;
        return;
    }
    // SetFrame tells whether the action goes on. Once it returns false, later frames leave the
    // model alone.
    if (m_Active)
        m_Active = m_Action->SetFrame(frame - m_Frame);
}

// Uses the frame only for the same start test as ApplyFrame; the blend itself starts from the
// frame the action was last set to.
void GModelActionEvent::Interpolate(int frame, float t) {
    if (frame < m_Frame) {
        m_Active = false;
        return;
    }
    if (m_Active)
        m_Action->Interpolate(t);
}

void GModelActionEvent::LoadResources() {
    m_Action->TouchFrameTable();
}

void GModelActionEvent::LockResources() {
    if (GModel* model = GetModel())
        model->Lock();
}

void GModelActionEvent::UnlockResources() {
    if (GModel* model = GetModel())
        model->Unlock();
}

// ---- mesh textures and visibility ----

void GMeshTextureEvent::Execute(GAnimation& animation) {
    GModel* model = ModelOf(m_Model);
    if (model == nullptr)
        return;
    // The file may name a mesh or group the model does not have.
    if (m_Mesh < 0 || m_Mesh >= model->GetMeshCount() || m_Group < -1 ||
        m_Group >= model->GetGroupCount(m_Mesh)) {
        // The mesh is tested before its groups are counted, so GetGroupCount never sees a bad
        // index. Group -1 is allowed but mesh -1 is not: on a model with two meshes, 0 and 1 pass
        // and 2 ends up here.
        LogRenderProblem("Animation %s: model %s has no mesh %d, group %d for a texture",
                         animation.GetName(), model->GetName(), m_Mesh, m_Group);
        return;
    }
    model->SetGroupTexture(m_Mesh, m_Group, m_Texture);
}

void GMeshTextureEvent::LoadResources() {
    LoadModelOf(m_Model);
}

// The model and the new texture are both held, since the texture is not on the model until the
// event fires.
void GMeshTextureEvent::LockResources() {
    LockModelOf(m_Model);
    LockTexture(m_Texture);
}

void GMeshTextureEvent::UnlockResources() {
    UnlockModelOf(m_Model);
    UnlockTexture(m_Texture);
}

void GMeshVisibilityEvent::Execute(GAnimation&) {
    GModel* model = ModelOf(m_Model);
    if (model == nullptr)
        return;
    // The widest choice wins: a negative mesh means the whole model and the group is then ignored,
    // while a negative group means the whole mesh.
    if (m_Mesh < 0)
        model->SetVisible(m_Visible);
    else if (m_Group < 0)
        model->SetMeshVisible(m_Mesh, m_Visible);
    else
        model->SetGroupVisible(m_Mesh, m_Group, m_Visible);
}

void GMeshVisibilityEvent::LoadResources() {
    LoadModelOf(m_Model);
}

void GMeshVisibilityEvent::LockResources() {
    LockModelOf(m_Model);
}

void GMeshVisibilityEvent::UnlockResources() {
    UnlockModelOf(m_Model);
}

// ---- scenes ----

GSceneTextureEvent::GSceneTextureEvent(int frame, GSceneHandle scene, const char* model,
                                       GTextureHandle texture)
    : GAnimEvent(frame, kEventSceneTexture, 0), m_Scene(scene), m_Texture(texture),
      m_ModelName(SceneModelName(model)) {}

void GSceneTextureEvent::Execute(GAnimation&) {
    if (RenderHooks().scenes.setModelTexture != nullptr)
        RenderHooks().scenes.setModelTexture(m_Scene, m_ModelName.c_str(), m_Texture);
}

void GSceneTextureEvent::LockResources() {
    LockScene(m_Scene);
    LockTexture(m_Texture);
}

void GSceneTextureEvent::UnlockResources() {
    UnlockScene(m_Scene);
    UnlockTexture(m_Texture);
}

GSceneVisibilityEvent::GSceneVisibilityEvent(int frame, GSceneHandle scene, const char* model,
                                             bool visible)
    : GAnimEvent(frame, kEventSceneVisibility, 0), m_Scene(scene),
      m_ModelName(SceneModelName(model)), m_Visible(visible) {}

void GSceneVisibilityEvent::Execute(GAnimation&) {
    if (RenderHooks().scenes.setModelVisible != nullptr)
        RenderHooks().scenes.setModelVisible(m_Scene, m_ModelName.c_str(), m_Visible);
}

void GSceneVisibilityEvent::LockResources() {
    LockScene(m_Scene);
}

void GSceneVisibilityEvent::UnlockResources() {
    UnlockScene(m_Scene);
}

// ---- sounds ----

GSoundEvent::GSoundEvent(int frame, int type, const char* name, int volume, bool is3D,
                         const GVector3& position, GModelHandle model, float minDistance,
                         float maxDistance)
    : GAnimEvent(frame, kEventSound, kEventCanPause | kEventCanResume | kEventCanStop),
      m_Name(name), m_Type(type), m_Volume(volume), m_Is3D(is3D), m_Position(position),
      m_Model(model), m_MinDistance(minDistance), m_MaxDistance(maxDistance) {}

GAnimEvent* GSoundEvent::Clone(GAnimation&) const {
    auto* copy = new GSoundEvent(*this);
    copy->m_SoundId = 0; // the playing sound stays with this event
    return copy;
}

void GSoundEvent::Execute(GAnimation&) {
    GSoundMgr* sounds = SoundMgr();
    if (sounds == nullptr)
        return;
    const float volume = static_cast<float>(m_Volume);
    // The priority grows with the sound type, so type 3 plays at 30.
    const int priority = 10 * m_Type;
    if (!m_Is3D) {
        m_SoundId = sounds->PlaySound(m_Type, m_Name.Get(), volume, false, priority, nullptr);
        return;
    }
    // With a model the stored position is an offset from the centre of its bounds: a box from
    // (0,0,0) to (2,4,6) and an offset of (0,1,0) give (1,3,3). An empty box leaves the position
    // as it is. This is worked out once, when the event fires.
    GVector3 position = m_Position;
    if (m_Model != 0) {
        const GBox box = GetModelBounds(*GetEngine(), m_Model);
        if (!IsEmptyBox(box))
            position = position + (box.pmin + box.pmax) * 0.5f;
    }
    m_SoundId = sounds->PlaySound3D(m_Type, m_Name.Get(), volume, false, priority, &position,
                                    m_MinDistance, m_MaxDistance, nullptr);
}

// Prepares the sound in its 2D or 3D form, and the model that gives it its place, so that Execute
// need not wait for them.
void GSoundEvent::LoadResources() {
    if (GSoundMgr* sounds = SoundMgr())
        sounds->PreloadSound(m_Type, m_Name.Get(), m_Is3D ? 1 : 0, false);
    LoadModelOf(m_Model);
}

// A sound id of 0 means that nothing was started or that it has already been stopped.
void GSoundEvent::Pause() {
    if (GSoundMgr* sounds = SoundMgr(); sounds != nullptr && m_SoundId != 0)
        sounds->PauseSound(m_SoundId);
}

void GSoundEvent::Resume() {
    if (GSoundMgr* sounds = SoundMgr(); sounds != nullptr && m_SoundId != 0)
        sounds->ResumeSound(m_SoundId);
}

void GSoundEvent::StopSound(bool keepNotification) {
    GSoundMgr* sounds = SoundMgr();
    if (sounds == nullptr || m_SoundId == 0)
        return;
    // During a fatal error the sound is cut at once, because a fade needs the engine to keep
    // running for another half second.
    if (GetEngine()->m_InFatalError) {
        sounds->StopSound(m_SoundId, keepNotification);
    } else {
        // The notification is removed before the fade begins, or the end of the sound would still
        // deliver it.
        if (!keepNotification)
            sounds->SetSoundNotification(m_SoundId, nullptr);
        // Fade out over half a second, then stop (end mode 1).
        sounds->FadeSound(m_SoundId, 0.0f, 500, 1, nullptr);
    }
    // The id is forgotten while the fade still runs, so a later Pause or Resume cannot reach a
    // sound that is on its way out.
    m_SoundId = 0;
}

// ---- notifications and notes ----

void GNotifyEvent::Execute(GAnimation& animation) {
    // An event without text posts its notification, if that is valid; one with text passes the
    // animation's handle, its current frame and the text to the note hook.
    if (!m_HasText) {
        if (m_Notify.IsValid())
            if (Ventrix* engine = GetEngine())
                engine->PostNotify(m_Notify);
        return;
    }
    if (RenderHooks().animationNote != nullptr)
        RenderHooks().animationNote(animation.GetHandle(), animation.m_CurFrame, m_Text.c_str());
}

// ---- morphs ----

GAnimEvent* GMorphEvent::Clone(GAnimation&) const {
    auto* copy = new GMorphEvent(*this);
    copy->m_LockCount = 0; // a copy starts holding no locks
    return copy;
}

void GMorphEvent::Execute(GAnimation&) {
    if (Ventrix* engine = GetEngine())
        PlayMorph(*engine, m_Source, m_TargetFrame, m_FrameCount, nullptr);
}

void GMorphEvent::LoadResources() {
    if (Ventrix* engine = GetEngine())
        if (GAnimation* source = GetAnimation(*engine, m_Source))
            source->Touch();
}

void GMorphEvent::LockResources() {
    // Only the first of several locks reaches the source animation, and only the last unlock
    // releases it: two locks and two unlocks make one Lock and one Unlock there.
    if (m_LockCount++ == 0)
        if (Ventrix* engine = GetEngine())
            if (GAnimation* source = GetAnimation(*engine, m_Source))
                source->Lock();
}

void GMorphEvent::UnlockResources() {
    // A surplus unlock is ignored. If the count fell to -1, the next lock would not find it at 0
    // and would leave the source unlocked.
    if (m_LockCount <= 0)
        return;
    if (--m_LockCount == 0)
        if (Ventrix* engine = GetEngine())
            if (GAnimation* source = GetAnimation(*engine, m_Source))
                source->Unlock();
}

} // namespace render
