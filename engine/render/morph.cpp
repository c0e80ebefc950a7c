/*
 * Captures a start and a target position in world space for each vertex of the driven models, then
 * interpolates between them as time passes. Load records both poses and leaves the models in the
 * target one; Play takes a lock and writes the first step, Update advances the clock and blends,
 * and Finish posts the notification and releases the lock. The records hold plain pointers and
 * indices into the models, so Blend compares vertex counts before it writes.
 */
#include "engine/render/morph.h"

#include "engine/core/ventrix.h"
#include "engine/render/animation.h"
#include "engine/render/model.h"
#include "engine/render/model_action.h"

#include <algorithm>
#include <limits>
#include <string>

namespace render {

namespace {

std::string MorphName(const GAnimation* source) {
    return std::string(source != nullptr ? source->GetName() : "") + "Morph";
}

// Mesh space to world space: the mesh transform, then the model's.
GMatrix MeshToWorld(const GMesh& mesh, const GMatrix& model) {
    GMatrix m = mesh.m_Transform;
    m.Multiply(model);
    return m;
}

// Milliseconds per frame, despite the member names: the morph's own value, else the engine's, else
// 67. The result is always positive, so Update can divide by it.
int FrameTime(int own) {
    if (own > 0)
        return own;
    const Ventrix* engine = GetEngine();
    return engine != nullptr && engine->m_FrameRate > 0 ? engine->m_FrameRate : 67;
}

// Elapsed times saturate instead of overflowing, whatever frame count a file gives.
int AddTime(int elapsed, long long ms) {
    // Negative steps count as zero, and the sum is formed in 64 bits before it is capped at the
    // largest int.
    const long long total = static_cast<long long>(elapsed) + std::max(ms, 0LL);
    return static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
}

} // namespace

GMorph::GMorph(GAnimation* source, int targetFrame, int frameCount, const GMatrix* transform)
    : ::GMorph(MorphName(source).c_str()), m_TargetFrame(targetFrame), m_NumFrames(frameCount),
      m_Source(source) {
    if (transform != nullptr) {
        m_Transform = *transform;
        m_HasTransform = true;
    }
    if (m_Source != nullptr)
        m_Source->AttachMorph(this);
}

GMorph::~GMorph() {
    // Unload refuses to work while a lock is held, so the locks go first. The source is detached
    // last because Unlock still uses it.
    while (m_LockCount > 0)
        Unlock();
    Unload();
    if (m_Source != nullptr)
        m_Source->DetachMorph(this);
}

// The order matters: the start positions are read before the action copies run, since running them
// overwrites the vertices and transforms that the start pose comes from.
void GMorph::Load() {
    if (m_Loaded)
        return;
    ::GMorph::Load();
    if (m_Source == nullptr)
        return;
    m_Source->Lock();
    for (const auto& event : m_Source->GetModelActions())
        if (GModel* model = event->GetModel();
            model != nullptr &&
            std::find(m_Models.begin(), m_Models.end(), model) == m_Models.end())
            m_Models.push_back(model);
    for (GModel* model : m_Models) {
        model->Touch();
        // Where the vertices are now, in world space.
        const std::size_t firstGroup = m_Groups.size();
        for (int m = 0; m < model->GetMeshCount(); ++m) {
            const GMatrix toWorld = MeshToWorld(model->m_Meshes[m], model->m_Transform);
            for (int g = 0; g < model->GetGroupCount(m); ++g) {
                const GMeshGroup& group = model->m_Meshes[m].m_Groups[g];
                GroupRecord record{model, m, g, 0, {}, {}, {}};
                record.from.resize(group.m_Positions.size());
                for (std::size_t v = 0; v < group.m_Positions.size(); ++v)
                    record.from[v] = toWorld.TransformPoint(group.m_Positions[v]);
                m_Groups.push_back(std::move(record));
            }
        }
        // The target pose, from a copy of each action that drives the model.
        for (const auto& event : m_Source->GetModelActions()) {
            if (event->GetModel() != model)
                continue;
            // Playing a copy leaves the source's own action at its frame. Frames are applied in
            // order from 0: target 5 of 10 runs 0 to 5, target 20 of 10 runs 0 to 9.
            std::unique_ptr<GModelAction> copy(event->GetAction().Clone(nullptr));
            for (int f = 0; f <= m_TargetFrame && f < copy->GetFrameCount(); ++f)
                copy->SetFrame(f);
            // The copy dies at the end of this pass, so the model must not keep pointing at it.
            if (model->m_CurAction == copy.get())
                model->m_CurAction = nullptr;
        }
        const GMatrix base = m_HasTransform ? m_Transform : model->m_Transform;
        for (int m = 0; m < model->GetMeshCount(); ++m) {
            const GMatrix toWorld = MeshToWorld(model->m_Meshes[m], base);
            GMatrix inverse = toWorld;
            inverse.Invert();
            m_MeshRecords.push_back(MeshRecord{model, m, inverse});
        }
        for (std::size_t i = firstGroup; i < m_Groups.size(); ++i) {
            GroupRecord& record = m_Groups[i];
            const GMeshGroup& group = model->m_Meshes[record.mesh].m_Groups[record.group];
            const GMatrix toWorld = MeshToWorld(model->m_Meshes[record.mesh], base);
            // This model's mesh records are the last ones added: with 5 records and 2 meshes, mesh
            // 1 is at 5 - 2 + 1 = 4.
            record.meshRecord =
                static_cast<int>(m_MeshRecords.size()) - model->GetMeshCount() + record.mesh;
            record.target = group.m_Positions;
            record.to.resize(group.m_Positions.size());
            for (std::size_t v = 0; v < group.m_Positions.size(); ++v)
                record.to[v] = toWorld.TransformPoint(group.m_Positions[v]);
            // A group the action resized keeps its own vertices.
            if (record.from.size() != record.to.size())
                record.from = record.to;
        }
    }
    m_Source->Unlock();
}

// While locked, nothing is dropped and the lock count is returned; Unlock needs the mesh records
// to give back what Lock took.
int GMorph::Unload() {
    if (m_LockCount > 0)
        return m_LockCount;
    m_Models.clear();
    m_MeshRecords.clear();
    m_Groups.clear();
    return ::GMorph::Unload();
}

// Only the first lock reaches the meshes and the source; nested ones just raise the morph's own
// count.
int GMorph::Lock() {
    const int count = ::GMorph::Lock();
    if (count == 1) {
        for (const MeshRecord& r : m_MeshRecords)
            ++r.model->m_Meshes[r.mesh].m_LockCount;
        if (m_Source != nullptr)
            m_Source->Lock();
    }
    return count;
}

int GMorph::Unlock() {
    const int before = m_LockCount;
    const int count = ::GMorph::Unlock();
    // The earlier count tells the release of the last lock from a surplus call, which must not
    // release the meshes and source again.
    if (before > 0 && count == 0) {
        for (const MeshRecord& r : m_MeshRecords) {
            int& locks = r.model->m_Meshes[r.mesh].m_LockCount;
            locks = std::max(locks - 1, 0);
        }
        if (m_Source != nullptr)
            m_Source->Unlock();
    }
    return count;
}

void GMorph::SetFrameCount(int frames) {
    Touch();
    m_NumFrames = frames;
}

void GMorph::Play(const GNotification* notification) {
    Touch();
    if (m_NumFrames <= 0) {
        // Nothing to blend: a waiting caller still hears of the end.
        if (notification != nullptr && notification->IsValid())
            if (Ventrix* engine = GetEngine())
                engine->PostNotify(*notification);
        return;
    }
    // Ends a running morph at its target and releases its lock before a new one is taken. Its
    // notification is dropped, not posted.
    Stop(false);
    Lock();
    if (notification != nullptr)
        m_Notify = *notification;
    else
        m_Notify.Clear();
    m_Playing = true;
    m_CurFrame = -1;
    // Writes the start pose at once, replacing the target pose left by Load. A one-frame morph
    // finishes inside this call.
    Update(0);
}

// With 5 frames of 67 ms, 134 ms gives frame 2 and t = 134 / 67 / 4 = 0.5; at 268 ms frame 4 is
// reached, t is 1 and the morph finishes.
void GMorph::Update(int elapsedMs) {
    if (!m_Playing)
        return;
    m_ElapsedTime = AddTime(m_ElapsedTime, elapsedMs);
    const int frameTime = FrameTime(m_FrameRate);
    m_CurFrame = std::min(m_ElapsedTime / frameTime, m_NumFrames - 1);
    // A morph of one frame lands at once (there is no span to divide).
    const float t = m_NumFrames <= 1
                        ? 1.0f
                        : static_cast<float>(m_ElapsedTime) / static_cast<float>(frameTime) /
                              static_cast<float>(m_NumFrames - 1);
    Blend(t);
    if (m_NumFrames <= 1 || m_CurFrame >= m_NumFrames - 1)
        Finish();
}

void GMorph::Finish() {
    m_CurFrame = m_NumFrames - 1;
    m_ElapsedTime = 0;
    // Cleared before the notification is posted, so IsPlaying already reads false by then. The
    // lock goes last.
    m_Playing = false;
    if (m_Notify.IsValid())
        if (Ventrix* engine = GetEngine())
            engine->PostNotify(m_Notify);
    Unlock();
}

void GMorph::Blend(float t) {
    for (GroupRecord& record : m_Groups) {
        GMeshGroup& group = record.model->m_Meshes[record.mesh].m_Groups[record.group];
        if (group.m_Positions.size() != record.target.size())
            continue; // the model was reloaded or changed under the morph
        if (t >= 1.0f) {
            // The target pose's own vertices, so the end lands exactly.
            group.m_Positions = record.target;
            continue;
        }
        // Blending happens in world space, but the arrays hold mesh space, so each point goes back
        // through the target pose's inverse. From 2 to 6 at t = 0.25 the world value is 3.
        const GMatrix& inverse = m_MeshRecords[record.meshRecord].inverse;
        for (std::size_t v = 0; v < group.m_Positions.size(); ++v) {
            const GVector3 p = record.from[v] + (record.to[v] - record.from[v]) * t;
            group.m_Positions[v] = inverse.TransformPoint(p);
        }
    }
    for (GModel* model : m_Models) {
        for (GMesh& mesh : model->m_Meshes) {
            mesh.m_MeshFlags |= kMeshVerticesReplaced | kMeshBoundsStale;
            mesh.m_TotalMeshFlags |= kMeshVerticesReplaced | kMeshBoundsStale;
        }
        model->m_ChangeFlags = 0xFFFFFFFFu;
    }
}

void GMorph::Stop(bool keepNotification) {
    if (!m_Playing)
        return;
    if (!keepNotification)
        m_Notify.Clear();
    // Straight to the target, however many frames were left.
    Blend(1.0f);
    Finish();
    // Finish leaves the last frame as the current one; a stopped morph reports step 0 instead.
    m_ElapsedTime = 0;
    m_CurFrame = 0;
}

} // namespace render
