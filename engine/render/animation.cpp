/*
 * Plays a timeline of frames by turning elapsed milliseconds into a fractional frame and carrying
 * models and events up to it. Update adds the time and calls StepTo, which poses the models
 * through ApplyActions, then walks m_CurFrame forward firing list events, until End closes the
 * run. m_CurFrame and m_Interp together record how far the models have been posed, so ApplyActions
 * has to run before m_CurFrame moves. Play takes a lock that End gives back. In the playback
 * methods kindMask names the event kinds to leave out; in Clone and ForEachTrack it names those to
 * include.
 */
#include "engine/render/animation.h"

#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/model.h"
#include "engine/render/model_action.h"
#include "engine/render/morph.h"
#include "engine/render/render_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {

namespace {

// Milliseconds per frame, about 15 frames a second, for when neither the animation nor the engine
// sets a value.
constexpr int kDefaultFrameTime = 67;

// The whole frame of a fractional frame, kept within [-1, limit].
int WholeFrame(float f, int limit) {
    // The negated test also catches NaN, which fails the comparison; converting NaN or an
    // out-of-range float to int is undefined.
    if (!(f >= 0.0f))
        return -1;
    return f >= static_cast<float>(limit) ? limit : static_cast<int>(f);
}

} // namespace

void InstallAnimationMaker() {
    ResourceKindMakers().animation = [](const char* name) -> GResource* {
        return new GAnimation(name);
    };
}

GAnimation::GAnimation(const char* name) : ::GAnimation(name) {
    m_Flags = kAnimBuiltIn | (RenderHooks().defaultInterpolation ? kAnimInterpolate : 0);
}

// m_Morphs holds plain pointers that this class does not own, so the morphs are told to forget
// their source before it disappears.
GAnimation::~GAnimation() {
    for (GMorph* morph : m_Morphs)
        morph->ForgetSource();
    m_Morphs.clear();
    ClearEvents();
}

void GAnimation::ClearEvents() {
    m_Events.clear();
    m_Actions.clear();
}

void GAnimation::Load() {
    // The flag is good for one call: that Load reads no file and keeps the state as it is, and the
    // next one goes by m_Loaded.
    if (m_Flags & kAnimFromSave) {
        m_Flags &= ~kAnimFromSave;
        return;
    }
    if (m_Loaded)
        return;
    ::GAnimation::Load();
    LoadFile();
}

int GAnimation::Unload() {
    // Playback holds a lock from Play to End, so this test also keeps the events of a running
    // animation from being destroyed.
    if (m_LockCount > 0 || !m_Loaded)
        return m_LockCount;
    ClearEvents();
    return ::GAnimation::Unload();
}

int GAnimation::Lock() {
    const int count = ::GAnimation::Lock();
    // Only the change from 0 to 1 locks the events' resources, so nested locks take them once;
    // AddEvent covers events that arrive later.
    if (count == 1)
        for (std::size_t i = 0; i < m_Events.size(); ++i)
            m_Events[i]->LockResources();
    return count;
}

int GAnimation::Unlock() {
    // The earlier count tells a real release, 1 to 0, from an Unlock made when nothing was locked,
    // which must not release the resources again.
    const int before = m_LockCount;
    const int count = ::GAnimation::Unlock();
    if (before > 0 && count == 0)
        for (std::size_t i = 0; i < m_Events.size(); ++i)
            m_Events[i]->UnlockResources();
    return count;
}

bool GAnimation::IsLocked() const {
    return ::GAnimation::IsLocked() || IsPlaying();
}

GAnimationHandle GAnimation::GetHandle() const {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return 0;
    const int index = engine->m_Animations.IndexOf(this);
    return index >= 0 ? engine->m_Animations.GetHandle(index) : 0;
}

GAnimation* GAnimation::Clone(const char* name, int kindMask) {
    Lock();
    GAnimation* copy = MakeEmpty(name);
    copy->m_Loaded = true;
    copy->m_Flags = m_Flags & ~kAnimBuiltIn;
    copy->m_CurFrame = m_CurFrame;
    copy->m_Interp = m_Interp;
    copy->m_NumFrames = m_NumFrames;
    copy->m_FrameRate = m_FrameRate;
    copy->m_ElapsedTime = m_ElapsedTime;
    copy->m_Notify = m_Notify;
    copy->m_TypeId = m_TypeId;
    copy->m_Extension = m_Extension;
    for (const auto& event : m_Events)
        if (event->m_Kind & kindMask)
            copy->m_Events.emplace_back(event->Clone(*copy));
    if (kindMask & kEventModelAction)
        for (const auto& action : m_Actions)
            copy->m_Actions.emplace_back(static_cast<GModelActionEvent*>(action->Clone(*copy)));
    Unlock();
    return copy;
}

// Despite the member's name the value is milliseconds per frame, since Update divides elapsed time
// by it. The animation's own value wins, then the engine's, then the default.
int GAnimation::GetFrameTime() const {
    if (m_FrameRate > 0)
        return m_FrameRate;
    const Ventrix* engine = GetEngine();
    return engine != nullptr && engine->m_FrameRate > 0 ? engine->m_FrameRate : kDefaultFrameTime;
}

// ---- playback ----

void GAnimation::Play(bool loop, const GNotification* notification) {
    Touch();
    if (m_NumFrames <= 0) {
        // Nothing to play: a waiting caller still hears of the end.
        if (notification != nullptr && notification->IsValid())
            if (Ventrix* engine = GetEngine())
                engine->PostNotify(*notification);
        return;
    }
    // Ends a run still in progress without posting its notification; the mask holds back events of
    // the kinds in its sixteen bits.
    Stop(0xFFFF, false);
    Lock();
    m_Flags = (m_Flags & ~(kAnimLoop | kAnimPaused)) | kAnimPlaying | kAnimJustStarted |
              (loop ? kAnimLoop : 0);
    if (notification != nullptr)
        m_Notify = *notification;
    else
        m_Notify.Clear();
    // With -1, frame 0 is still to come, so its events fire on the first step. ApplyActions below
    // poses the models at frame 0 at once but fires nothing from the event list.
    m_CurFrame = -1;
    m_Interp = 0.0f;
    ApplyActions(0.0f, 0);
}

void GAnimation::Update(int elapsedMs, int kindMask) {
    // The first Update after Play only clears this flag; its elapsed time is dropped and does not
    // count toward the run.
    if (m_Flags & kAnimJustStarted) {
        m_Flags &= ~kAnimJustStarted;
        return;
    }
    if (!IsPlaying() || IsPaused())
        return;
    // Summed in 64 bits and capped at the int maximum, so the total cannot overflow; negative time
    // counts as zero. With 67 ms frames, a total of 100 ms gives frame 1.49.
    const long long total = static_cast<long long>(m_ElapsedTime) + std::max(elapsedMs, 0);
    m_ElapsedTime = static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
    Touch();
    StepTo(static_cast<float>(m_ElapsedTime) / static_cast<float>(GetFrameTime()), kindMask);
}

// The loop jumps between frames that have events: from frame 3 with target 50 and a single
// one-time event at 20, it stops at 20, fires it, and goes on to 50. The target may be m_NumFrames
// itself, where no events fire.
void GAnimation::StepTo(float frame, int kindMask) {
    ApplyActions(frame, kindMask);
    const int target = WholeFrame(frame, m_NumFrames);
    while (m_CurFrame < target && m_CurFrame < m_NumFrames) {
        // Frames where nothing happens are passed in one step, so a huge frame count
        // cannot make one update take long.
        m_CurFrame = std::max(m_CurFrame + 1, std::min(NextEventFrame(kindMask), target));
        if (m_CurFrame < m_NumFrames)
            FireEvents(kindMask);
        // An event may have stopped the animation.
        if (!IsPlaying())
            return;
    }
    // The run ends on reaching the last frame, not after its duration: 10 frames of 67 ms end at
    // 603 ms.
    if (m_CurFrame >= m_NumFrames - 1)
        End();
}

void GAnimation::End() {
    m_CurFrame = std::max(m_NumFrames - 1, 0);
    m_ElapsedTime = 0;
    m_Interp = 0.0f;
    // Cleared before the events' End and Play are called, so a Stop made from there returns at
    // once instead of ending the same run twice.
    m_Flags &= ~(kAnimPaused | kAnimPlaying);
    for (std::size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i]->m_Capabilities & kEventCanEnd)
            m_Events[i]->End();
    for (std::size_t i = 0; i < m_Actions.size(); ++i)
        if (m_Actions[i]->m_Capabilities & kEventCanEnd)
            m_Actions[i]->End();
    // A copy, because Play writes m_Notify from the pointer it is given.
    const GNotification notify = m_Notify;
    if (notify.IsValid())
        if (Ventrix* engine = GetEngine())
            engine->PostNotify(notify);
    // Gives back the lock taken by Play; a looping animation takes a new one there. It restarts
    // from time zero, so time past the end is not carried over.
    Unlock();
    if (m_Flags & kAnimLoop)
        Play(true, &notify);
}

int GAnimation::NextEventFrame(int kindMask) const {
    int next = std::numeric_limits<int>::max();
    for (const auto& event : m_Events) {
        if (event->m_Kind & kindMask)
            continue;
        // An event that acts on each frame rules out a jump. Without one, the answer is the
        // nearest start after m_CurFrame, or the int maximum when none is left, which StepTo cuts
        // to its target.
        if (event->m_Capabilities & kEventCanApplyFrame)
            return m_CurFrame + 1;
        if (event->m_Frame > m_CurFrame)
            next = std::min(next, event->m_Frame);
    }
    return next;
}

void GAnimation::FireEvents(int kindMask) {
    // By index: an event may add events while it runs.
    for (std::size_t i = 0; i < m_Events.size(); ++i) {
        // The reference survives growth of the list, because the vector moves only its pointers.
        // The size is read again each round, so an event added for this same frame still runs in
        // this pass.
        GAnimEvent& event = *m_Events[i];
        if (event.m_Kind & kindMask)
            continue;
        if (event.m_Frame == m_CurFrame)
            event.Execute(*this);
        if (event.m_Capabilities & kEventCanApplyFrame)
            event.ApplyFrame(m_CurFrame);
    }
}

// Carries the model actions from m_CurFrame and m_Interp to the given frame. With m_CurFrame 3,
// m_Interp 0.5 and frame 5.25, an action already under way first completes the step to 4, then
// applies 5, then goes a quarter of the way to 6, and m_Interp becomes 0.25.
void GAnimation::ApplyActions(float frame, int kindMask) {
    if (kindMask & kEventModelAction)
        return;
    const int last = std::max(m_NumFrames - 1, 0);
    if (!(frame >= 0.0f))
        frame = 0.0f;
    // The cap also drops the fraction at the last frame, which has no next frame to blend toward.
    if (frame > static_cast<float>(last))
        frame = static_cast<float>(last);
    if (!(m_Flags & kAnimInterpolate))
        frame = std::trunc(frame);
    const int n = static_cast<int>(frame);
    const float fraction = frame - static_cast<float>(n);
    for (std::size_t i = 0; i < m_Actions.size(); ++i) {
        GModelActionEvent& event = *m_Actions[i];
        int c = m_CurFrame;
        // Completes the step an earlier call left partly done; c then counts that frame as
        // applied, so the loop does not apply it again. If the target lies within the same step,
        // only the Interpolate call at the end runs, with the new fraction.
        if (event.m_Active && (event.m_Capabilities & kEventCanApplyFrame) && c < n &&
            m_Interp != 0.0f) {
            event.Interpolate(c + 1, 1.0f);
            ++c;
        }
        int j = c + 1;
        // With a start at 40, m_CurFrame at -1 and n at 10, only frame 0 is applied and the loop
        // below does not run.
        if (j < event.m_Frame && j <= n) {
            event.ApplyFrame(j); // frames before the start only make the event inactive
            j = event.m_Frame;
        }
        for (; j <= n; ++j) {
            if (j == event.m_Frame)
                event.Execute(*this);
            event.ApplyFrame(j);
            if (!event.m_Active)
                break; // past the end of its action nothing more happens
        }
        if (fraction != 0.0f)
            event.Interpolate(std::max(c + 1, n + 1), fraction);
    }
    // Stored only after the loop, since each action needs the old value to know whether a step was
    // left open.
    m_Interp = fraction;
}

void GAnimation::Stop(int kindMask, int keepNotification) {
    if (!IsPlaying())
        return;
    if (!keepNotification)
        m_Notify.Clear();
    // The loop flag must go before StepTo, or End would start the animation again. Stepping to
    // m_NumFrames fires the unmasked events of the remaining frames and finishes through End,
    // which posts the notification if it was kept.
    m_Flags &= ~(kAnimPaused | kAnimLoop);
    StepTo(static_cast<float>(m_NumFrames), kindMask);
    m_ElapsedTime = 0;
    m_CurFrame = 0;
    m_Interp = 0.0f;
    m_Flags &= ~kAnimPlaying;
    for (std::size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i]->m_Capabilities & kEventCanStop)
            m_Events[i]->Stop(keepNotification != 0);
}

// The elapsed time and the lock from Play are kept, so Update carries on from the same place after
// Resume.
void GAnimation::Pause() {
    if (!m_Loaded || !IsPlaying() || IsPaused())
        return;
    m_Flags |= kAnimPaused;
    for (std::size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i]->m_Capabilities & kEventCanPause)
            m_Events[i]->Pause();
}

void GAnimation::Resume() {
    if (!IsPaused())
        return;
    m_Flags &= ~kAnimPaused;
    for (std::size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i]->m_Capabilities & kEventCanResume)
            m_Events[i]->Resume();
}

void GAnimation::SkipTo(int frame, int kindMask) {
    if (frame <= m_CurFrame)
        return;
    const int frameTime = GetFrameTime();
    long long ms = 0;
    // A step already begun needs only its remainder. From frame 4 with m_Interp 0.25 to frame 10
    // at 67 ms: 50 ms finish frame 5's step, then 5 * 67 = 335 ms follow, 385 ms in all.
    if (m_Interp != 0.0f) {
        ms = static_cast<long long>((1.0f - m_Interp) * static_cast<float>(frameTime) + 0.5f);
        --frame;
    }
    ms += static_cast<long long>(frame - std::max(m_CurFrame, 0)) * frameTime;
    // Otherwise Update would take this call for the first after Play and drop the time. While
    // paused or not playing, Update returns early and nothing is skipped.
    m_Flags &= ~kAnimJustStarted;
    Update(static_cast<int>(std::clamp<long long>(ms, 0, std::numeric_limits<int>::max())),
           kindMask);
}

void GAnimation::SetInterpolation(bool on) {
    if (on) {
        m_Flags |= kAnimInterpolate;
        return;
    }
    m_Flags &= ~kAnimInterpolate;
    // Models standing between two frames are moved on to the next whole one. Mask 0 lets that
    // frame's events fire too, and the run ends if it is the last frame.
    if (m_Interp != 0.0f) {
        const int paused = m_Flags & kAnimPaused;
        m_Flags &= ~kAnimPaused;
        StepTo(static_cast<float>(m_CurFrame + 1), 0);
        m_Flags |= paused;
    }
}

// Rewinding to -1 with no fraction makes ApplyActions replay the model actions from frame 0. It
// overwrites m_Interp, so both values are restored afterwards; list events do not fire.
void GAnimation::Repose() {
    const int frame = m_CurFrame;
    const float interp = m_Interp;
    m_CurFrame = -1;
    m_Interp = 0.0f;
    ApplyActions(static_cast<float>(frame) + interp, 0);
    m_CurFrame = frame;
    m_Interp = interp;
}

// ---- building ----

void GAnimation::AddEvent(GAnimEvent* event) {
    if (event == nullptr)
        return;
    // The list takes ownership of the event. One added while the animation is locked must lock its
    // resources here, as Lock does so only on the first lock.
    m_Events.emplace_back(event);
    if (m_LockCount > 0)
        event->LockResources();
}

void GAnimation::AddLoadedEvent(GAnimEvent* event) {
    Touch();
    if (event != nullptr && event->m_Kind == kEventModelAction) {
        m_Actions.emplace_back(static_cast<GModelActionEvent*>(event));
        return;
    }
    AddEvent(event);
}

void GAnimation::AddModelActionNow(int frame, const char* action, const GMatrix* transform,
                                   bool absolute) {
    auto made = std::make_unique<GModelAction>(action);
    m_Actions.push_back(
        std::make_unique<GModelActionEvent>(frame, std::move(made), transform, absolute));
}

void GAnimation::AddModelAction(int frame, const char* action, const GMatrix* transform,
                                bool absolute) {
    Touch();
    AddModelActionNow(frame, action, transform, absolute);
}

void GAnimation::AddNote(int frame, const char* text) {
    Touch();
    // StepTo fires events only below m_NumFrames, so the timeline grows to include the note: frame
    // 12 in a 10-frame animation makes it 13 frames long.
    if (frame >= m_NumFrames)
        m_NumFrames = frame + 1;
    AddEvent(new GNotifyEvent(frame, text != nullptr ? text : ""));
}

void GAnimation::AddNotify(int frame, const GNotification& notification) {
    Touch();
    if (frame >= m_NumFrames)
        m_NumFrames = frame + 1;
    AddEvent(new GNotifyEvent(frame, notification));
}

// Unlike AddNote, this leaves m_NumFrames alone, so the frame has to lie below it for StepTo to
// fire the event. The same holds for the adders that follow.
void GAnimation::AddMeshTexture(int frame, GModelHandle model, int mesh, int group,
                                GTextureHandle texture) {
    Touch();
    AddEvent(new GMeshTextureEvent(frame, model, mesh, group, texture));
}

void GAnimation::AddMeshVisibility(int frame, GModelHandle model, int mesh, int group,
                                   bool visible) {
    Touch();
    AddEvent(new GMeshVisibilityEvent(frame, model, mesh, group, visible));
}

void GAnimation::AddMorph(int frame, GAnimationHandle source, int targetFrame, int frameCount) {
    Touch();
    AddEvent(new GMorphEvent(frame, source, targetFrame, frameCount));
}

void GAnimation::AddSound(int frame, int type, const char* name, int volume, bool is3D,
                          const GVector3& position, GModelHandle model, float minDistance,
                          float maxDistance) {
    Touch();
    AddEvent(new GSoundEvent(frame, type, name, volume, is3D, position, model, minDistance,
                             maxDistance));
}

void GAnimation::AddSceneTexture(int frame, GSceneHandle scene, const char* model,
                                 GTextureHandle texture) {
    Touch();
    AddEvent(new GSceneTextureEvent(frame, scene, model, texture));
}

void GAnimation::AddSceneVisibility(int frame, GSceneHandle scene, const char* model,
                                    bool visible) {
    Touch();
    AddEvent(new GSceneVisibilityEvent(frame, scene, model, visible));
}

int GAnimation::ClassifySection(const char*) {
    return 2;
}

int GAnimation::ReadSectionLine(int, const char*, const char*) {
    return kReadDone;
}

// ---- queries ----

GModelActionEvent* GAnimation::FindModelAction(const GModel* model) const {
    // With several actions for one model, the one added first is returned.
    for (const auto& event : m_Actions)
        if (event->GetModel() == model)
            return event.get();
    return nullptr;
}

// A model without an action is logged and gets the identity matrix, whereas GetActionTransform
// raises an error for an unknown action.
GMatrix GAnimation::GetModelTransform(const GModel* model, int frame, int mesh) {
    GModelActionEvent* event = FindModelAction(model);
    if (event == nullptr) {
        LogRenderProblem("Action for model %s not found in animation %s",
                         model != nullptr ? model->GetName() : "(none)", GetName());
        return GMatrix::kIdentity;
    }
    GMatrix out;
    event->GetAction().GetMeshTransformAt(out, frame, mesh);
    if (event->m_HasTransform)
        out.Multiply(event->m_Transform);
    return out;
}

GMatrix GAnimation::GetActionTransform(const char* action, int frame, int mesh) {
    for (const auto& event : m_Actions) {
        if (StrCompareNoCase(event->GetAction().GetName(), action != nullptr ? action : "") != 0)
            continue;
        GMatrix out;
        event->GetAction().GetMeshTransformAt(out, frame, mesh);
        if (event->m_HasTransform)
            out.Multiply(event->m_Transform);
        return out;
    }
    RaiseFileError("Action %s not found in animation %s", action != nullptr ? action : "",
                   GetName());
}

void GAnimation::ListModels(std::vector<std::string>& names, std::vector<int>& modes) const {
    // Appends to both vectors without clearing them; an action without a model adds an empty name,
    // so names and modes stay in step.
    for (const auto& event : m_Actions) {
        const GModel* model = event->GetModel();
        names.emplace_back(model != nullptr ? model->GetName() : "");
        modes.push_back(event->GetPlacementMode());
    }
}

bool GAnimation::ForEachTrack(bool (*callback)(GAnimEvent& event, void* data), int kindMask,
                              void* data) {
    // A callback that returns false ends the walk, including the model actions still to come.
    for (std::size_t i = 0; i < m_Events.size(); ++i)
        if ((m_Events[i]->m_Kind & kindMask) && !callback(*m_Events[i], data))
            return false;
    if (kindMask & kEventModelAction)
        for (std::size_t i = 0; i < m_Actions.size(); ++i)
            if (!callback(*m_Actions[i], data))
                return false;
    return true;
}

void GAnimation::Detach(const GModel* model) {
    const int builtIn = m_Flags & kAnimBuiltIn;
    m_Flags &= ~kAnimBuiltIn;
    // Without actions there are no models to reset, so the header is read to get them.
    if (m_Actions.empty())
        ReadHeader();
    for (const auto& event : m_Actions) {
        GModel* target = event->GetModel();
        if (target == nullptr || (model != nullptr && target != model))
            continue;
        if (event->m_HasTransform)
            target->SetMeshTransform(event->m_Transform, -1);
        event->GetAction().SetFrame(0);
        target->m_CurAction = nullptr;
    }
    m_Flags |= builtIn;
    Ventrix* engine = GetEngine();
    for (std::size_t i = 0; i < m_Events.size(); ++i) {
        GAnimEvent& event = *m_Events[i];
        // Texture and visibility events of frame 0 set the starting look of the meshes, so they
        // are executed again. Without an engine no handle resolves, and they run only when all
        // models are meant.
        if (event.m_Frame != 0 || !(event.m_Kind & (kEventMeshTexture | kEventMeshVisibility)))
            continue;
        const GModelHandle handle = event.m_Kind == kEventMeshTexture
                                        ? static_cast<GMeshTextureEvent&>(event).m_Model
                                        : static_cast<GMeshVisibilityEvent&>(event).m_Model;
        const GResource* target = engine != nullptr ? engine->m_Models.Get(handle) : nullptr;
        if (model == nullptr || target == model)
            event.Execute(*this);
    }
}

void GAnimation::AttachMorph(GMorph* morph) {
    // Each morph is kept once, so the destructor calls ForgetSource on it a single time.
    if (morph != nullptr && std::find(m_Morphs.begin(), m_Morphs.end(), morph) == m_Morphs.end())
        m_Morphs.push_back(morph);
}

void GAnimation::DetachMorph(GMorph* morph) {
    m_Morphs.erase(std::remove(m_Morphs.begin(), m_Morphs.end(), morph), m_Morphs.end());
}

// Covers both lists, while Lock and Unlock handle only the resources of m_Events.
void GAnimation::LoadEventResources() {
    for (std::size_t i = 0; i < m_Events.size(); ++i)
        m_Events[i]->LoadResources();
    for (std::size_t i = 0; i < m_Actions.size(); ++i)
        m_Actions[i]->LoadResources();
}

} // namespace render
