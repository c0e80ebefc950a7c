// The engine object's memory budget, cache purges and pauses.
#include "engine/core/memory.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/render_services.h"
#include "engine/core/resource_purge.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"

#include <atomic>

namespace {

// Signed because deltas can be negative. Relaxed order is enough for a plain tally: no other data
// is published through it.
std::atomic<std::int64_t> gSurfaceBytes{0};

bool IsPurgeable(const GResource* resource) {
    return resource->IsPurgeable();
}

} // namespace

// A negative total reads as 0. Cast straight to size_t it would wrap to a huge number, and
// SetMemoryBudget would take the surfaces for far over budget.
std::size_t GetSurfaceBytesInUse() {
    const std::int64_t bytes = gSurfaceBytes.load(std::memory_order_relaxed);
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

void AddSurfaceBytesInUse(std::int64_t delta) {
    gSurfaceBytes.fetch_add(delta, std::memory_order_relaxed);
}

// Progress is measured with GetMemoryInUse, while PurgeSurfaces measures with the surface tally
// above, so the two targets are different quantities and cannot be swapped.
bool Ventrix::PurgeCache(std::size_t targetInUse) {
    return PurgeResources({&m_Scenes, &m_Models, &m_Animations, &m_Bitmap8s}, targetInUse,
                          &GetMemoryInUse, &IsPurgeable);
}

bool Ventrix::PurgeSurfaces(std::size_t targetInUse) {
    return PurgeResources({&m_Sprites, &m_Textures}, targetInUse, &GetSurfaceBytesInUse,
                          &IsPurgeable);
}

// Works on the same four lists as PurgeCache; a resource type added to one belongs in the other as
// well.
void Ventrix::UnloadCacheUsedBetween(int firstFrame, int lastFrame) {
    UnloadResourcesUsedBetween({&m_Scenes, &m_Models, &m_Animations, &m_Bitmap8s}, firstFrame,
                               lastFrame, &IsPurgeable);
}

void Ventrix::UnloadSurfacesUsedBetween(int firstFrame, int lastFrame) {
    UnloadResourcesUsedBetween({&m_Sprites, &m_Textures}, firstFrame, lastFrame, &IsPurgeable);
}

void Ventrix::SetMemoryBudget(std::int64_t maxBytes, int surfacePercent, int cachePercent) {
    const GMemoryBudget budget =
        ComputeMemoryBudget(maxBytes, surfacePercent, cachePercent, m_SoftwareRenderer);
    m_HeapLimit = static_cast<std::uint32_t>(budget.mHeap);
    m_SurfaceBudget = static_cast<std::uint32_t>(budget.mSurfaces);
    m_SurfaceCacheBudget = static_cast<std::uint32_t>(budget.mCache);
    // The renderer hears of the cache budget only in software mode and only if it installed the
    // hook; the member is set either way.
    if (auto setBudget = SceneRendererHooks().setSurfaceCacheBudget;
        setBudget != nullptr && m_SoftwareRenderer)
        setBudget(m_SurfaceCacheBudget);
    // A surface budget of 0 turns this check off. The cast comes before the multiplication so
    // that, with a 64-bit size_t, ten times a 32-bit budget does not overflow.
    if (m_SurfaceBudget != 0 && GetSurfaceBytesInUse() > m_SurfaceBudget)
        PurgeSurfaces(static_cast<std::size_t>(m_SurfaceBudget) * 10 / 9);
}

std::pair<std::size_t, std::size_t> Ventrix::GetSurfaceMemory() const {
    return {GetSurfaceBytesInUse(), 0};
}

// Halts what is loaded and running, and notes each item in the cookie so that ResumeAnimations
// restarts only those. The lists are added to, not cleared, so several pauses with one cookie pile
// up until the next resume.
void Ventrix::PauseAnimations(GPauseCookie* cookie) {
    if (cookie == nullptr)
        return;
    for (int i = 0; i < m_Animations.GetCount(); ++i) {
        auto* animation = static_cast<GAnimation*>(m_Animations.GetAt(i));
        if (animation == nullptr || !animation->m_Loaded || !animation->IsRunning())
            continue;
        const std::uint32_t handle = m_Animations.GetHandle(i);
        if (!cookie->ShouldPauseAnimation(handle))
            continue;
        if (cookie->mStopInstead)
            animation->Stop(0, 0);
        else
            animation->Pause();
        cookie->mAnims.push_back(handle);
    }
    if (m_SoundMgr) {
        for (int id : m_SoundMgr->GetPlayingSounds()) {
            // A sound that is already paused stays out of the cookie; otherwise the resume would
            // start a sound that something else had paused.
            if (m_SoundMgr->IsSoundPaused(id) || !cookie->ShouldPauseSound(id))
                continue;
            cookie->mSounds.push_back(id);
            if (cookie->mStopInstead)
                m_SoundMgr->StopSound(id);
            else
                m_SoundMgr->PauseSound(id);
        }
        m_SoundMgr->Update();
    }
}

void Ventrix::ResumeAnimations(GPauseCookie* cookie) {
    if (cookie == nullptr)
        return;
    for (std::uint32_t handle : cookie->mAnims) {
        // A handle whose animation went away (or whose slot holds another one now)
        // resolves to nothing.
        auto* animation = static_cast<GAnimation*>(m_Animations.Get(handle));
        if (handle != 0 && animation != nullptr && cookie->ShouldResumeAnimation(handle))
            animation->Resume();
    }
    // The list is emptied even of handles that ShouldResumeAnimation refused, so a refused item is
    // forgotten and a second resume does not ask about it again. The sounds below are treated
    // alike, even without a sound manager.
    cookie->mAnims.clear();
    if (m_SoundMgr) {
        for (int id : cookie->mSounds)
            if (id != 0 && cookie->ShouldResumeSound(id))
                m_SoundMgr->ResumeSound(id);
    }
    cookie->mSounds.clear();
    // Brings the local update time up to now, so that a step measured from it leaves out the
    // pause. Activate thaws the clock before calling here for that reason.
    m_LastLocalUpdateTime = GetGameTime();
}
