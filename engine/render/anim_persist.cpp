// An animation in a saved game keeps its playback state; its events come back from its file.
// A playing animation poses its models again at the saved frame and fraction.
#include "engine/render/animation.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/notify_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cmath>

namespace render {

bool GAnimation::Persist(GPersistState& s) {
    const bool loading = !s.IsSaving();
    // A Load that the resource part triggers must not read the file yet.
    if (loading)
        m_Flags |= kAnimFromSave;
    bool ok = ::GAnimation::Persist(s);
    std::uint32_t flags = static_cast<std::uint32_t>(m_Flags);
    ok = PersistHexInt(s, "m_Flags", flags, 0) && ok;
    ok = PersistInt(s, "m_CurFrame", m_CurFrame, 0) && ok;
    ok = PersistFloat(s, "m_Interp", m_Interp, 0.0f) && ok;
    ok = PersistInt(s, "m_NumFrames", m_NumFrames, 0) && ok;
    ok = PersistInt(s, "m_FrameRate", m_FrameRate, 0) && ok;
    ok = PersistInt(s, "m_ElapsedTime", m_ElapsedTime, 0) && ok;
    ok = m_Notify.Persist(s, "m_Notify") && ok;
    if (!loading)
        return ok;

    // Whatever the save holds, the state stays one the playback code can step from.
    m_Flags = static_cast<int>(flags & ~static_cast<std::uint32_t>(kAnimFromSave));
    m_NumFrames = std::max(m_NumFrames, 0);
    m_FrameRate = std::max(m_FrameRate, 0);
    m_ElapsedTime = std::max(m_ElapsedTime, 0);
    m_CurFrame = std::clamp(m_CurFrame, -1, std::max(m_NumFrames - 1, 0));
    if (!(m_Interp >= 0.0f && m_Interp < 1.0f))
        m_Interp = 0.0f;
    if (m_LockCount <= 0 && IsPlaying()) {
        Touch();
        Repose();
    }
    return ok;
}

void GAnimation::OnResourcesLoaded(int value) {
    ::GAnimation::OnResourcesLoaded(value);
    if (value == 0 || m_LockCount <= 0)
        return;
    // The save gave the lock count without the file's events: read them now and give them
    // the locks the animation holds.
    const int locks = m_LockCount;
    m_LockCount = 0;
    const bool wasLoaded = m_Loaded;
    if (!wasLoaded)
        Load();
    m_LockCount = locks;
    if (!wasLoaded)
        for (std::size_t i = 0; i < m_Events.size(); ++i)
            m_Events[i]->LockResources();
    if (IsPlaying())
        Repose();
}

} // namespace render
