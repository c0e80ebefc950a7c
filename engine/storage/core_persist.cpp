#include "engine/storage/core_persist.h"

#include "engine/core/broadcast_target.h"
#include "engine/core/core_persist_hooks.h"
#include "engine/core/multilink.h"
#include "engine/core/notify.h"
#include "engine/core/observer.h"
#include "engine/core/parent_control.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"
#include "engine/core/resource.h"
#include "engine/core/timer.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/engine_persist.h"
#include "engine/storage/notify_persist.h"
#include "engine/storage/persist_graph.h"

#include <vector>

namespace {

constexpr int kMaxLoadedBlockLevel = 0xFFFF;

bool PersistResourceBase(GResource& resource, GPersistState& s) {
    int lockCount = resource.GetLockCount();
    int lastUse = resource.m_LastUseFrame;
    bool ok = PersistInt(s, "m_LockCount", lockCount, 0);
    ok = PersistInt(s, "m_LastUseFrame", lastUse, 0) && ok;
    if (!s.IsSaving())
        resource.RestorePersistedState(lockCount, lastUse);
    return ok;
}

// A value exchanged as its text form in both forms; an unreadable text keeps `value`.
template <class T>
bool PersistAsText(GPersistState& s, const char* name, T& value, std::string (*toText)(T),
                   bool (*fromText)(const char*, T&)) {
    std::string text = s.IsSaving() ? toText(value) : std::string();
    if (!s.PersistString(name, text))
        return false;
    if (s.IsSaving())
        return true;
    T parsed{};
    if (!fromText(text.c_str(), parsed))
        return false;
    value = parsed;
    return true;
}

std::string ActionText(int32_t action) {
    const char* text = ReportActionToText(action);
    return text != nullptr ? text : "";
}

bool PersistReportStream(void* object, GPersistState& s, int) {
    auto* r = static_cast<ReportStream*>(object);
    if (!s.IsSaving()) {
        // Defaults of whatever is missing or unreadable.
        r->mAction = -1;
        r->mOutput = 0;
        r->mContent = 0;
        r->mBlockLevel = 0;
    }
    bool ok = PersistString(s, "mName", r->mName, "");
    ok = PersistAsText<int32_t>(s, "mAction", r->mAction, &ActionText, &TextToReportAction) && ok;
    ok = PersistAsText<uint32_t>(s, "mOutput", r->mOutput, &ReportOutputToText,
                                 &TextToReportOutput) &&
         ok;
    ok = PersistAsText<uint32_t>(s, "mContent", r->mContent, &ReportContentToText,
                                 &TextToReportContent) &&
         ok;
    ok = PersistString(s, "mFilename", r->mFilename, "") && ok;
    ok = PersistBool(s, "mFileTruncate", r->mFileTruncate, false) && ok;
    ok = PersistString(s, "mBuffer", r->mBuffer, "") && ok;
    ok = PersistInt(s, "mBlockLevel", r->mBlockLevel, 0) && ok;
    ok = PersistBool(s, "mEnabled", r->mEnabled, false) && ok;
    ok = PersistBool(s, "mReporting", r->mReporting, false) && ok;
    if (!s.IsSaving()) {
        // A save never decides where the program writes: only a plain file name in the log
        // directory is kept.
        r->SanitizeRestored();
        // Blocks nest a few levels deep, and a block closed once too often leaves the level
        // below 0 until the next one opens; a level beyond any real nesting either way is
        // damage, and the stream counts up and down from it.
        if (r->mBlockLevel < -kMaxLoadedBlockLevel || r->mBlockLevel > kMaxLoadedBlockLevel)
            r->mBlockLevel = 0;
    }
    return ok;
}

// "mStreams": an owning container of stream pointers.
bool PersistReportMgr(void* object, GPersistState& s, int) {
    auto* mgr = static_cast<ReportMgr*>(object);
    GPersistScope scope(s, "mStreams", GPersistScope::kGroup);
    int autoDelete = 1;
    bool ok = PersistInt(s, "-autoDelete", autoDelete, 1);
    uint32_t count = static_cast<uint32_t>(mgr->mStreams.size());
    ok = PersistUInt(s, "-count", count, count) && ok;
    s.CheckCount(count);
    if (s.IsSaving()) {
        for (std::size_t i = 0; i < mgr->mStreams.size(); ++i) {
            ReportStream* stream = mgr->mStreams[i].get();
            ok = PersistPointer(s, std::to_string(i).c_str(), stream) && ok;
        }
        return ok;
    }
    std::vector<std::unique_ptr<ReportStream>> streams;
    for (uint32_t i = 0; i < count; ++i) {
        ReportStream* stream = nullptr;
        ok = PersistPointer(s, std::to_string(i).c_str(), stream) && ok;
        // Each stream has one owner; a save giving one to two owners keeps it in the first,
        // and every slot holds a stream, as stream numbers index the array.
        GPersistLoader* loader = s.GetLoader();
        if (stream != nullptr && (loader == nullptr || !loader->Claim(stream)))
            stream = nullptr;
        streams.push_back(stream != nullptr ? std::unique_ptr<ReportStream>(stream)
                                            : std::make_unique<ReportStream>());
    }
    mgr->mStreams.swap(streams);
    return ok;
}

} // namespace

bool Multilink::PersistMembers(void* object, GPersistState& s, int) {
    auto* self = static_cast<Multilink*>(object);
    std::vector<Multilink*> links = self->mLinks;
    const bool ok = PersistSequence(s, "mLinks", links);
    if (!s.IsSaving()) {
        // Loaded pointers are of the declared class or null; nulls are not links.
        self->mLinks.clear();
        for (Multilink* link : links)
            if (link != nullptr)
                self->mLinks.push_back(link);
    }
    return ok;
}

bool Observer::PersistMembers(void* object, GPersistState& s, int) {
    auto* self = static_cast<Observer*>(object);
    return PersistSequence(s, "mIgnoreChanges", self->mIgnoreChanges);
}

bool Timer::PersistMembers(void* object, GPersistState& s, int) {
    auto* t = static_cast<Timer*>(object);
    ParentControl* oldParent = t->mRegistered ? t->mParent : nullptr;
    bool ok = PersistBool(s, "mRunning", t->mRunning, false);
    ok = PersistInt(s, "mUseTime", t->mUseTime, Timer::kLayerTime) && ok;
    ok = PersistBool(s, "mAutoRestart", t->mAutoRestart, false) && ok;
    ok = PersistInt(s, "mPeriod", t->mPeriod, 0) && ok;
    ok = PersistInt(s, "mNextUpdate", t->mNextUpdate, 0) && ok;
    ok = t->mNotify.Persist(s, "mNotify") && ok;
    ok = PersistInt(s, "mLockCount", t->mLockCount, 0) && ok;
    ok = PersistBool(s, "mDeleteRequested", t->mDeleteRequested, false) && ok;
    ok = PersistPointer(s, "mParent", t->mParent) && ok;
    ok = PersistBool(s, "mRegistered", t->mRegistered, false) && ok;
    if (!s.IsSaving()) {
        if (t->mPeriod < 0)
            t->mPeriod = 0;
        // No update runs on a timer being loaded: a saved lock count would keep a requested
        // delete from ever happening.
        t->mLockCount = 0;
        // The timer is in its parent's broadcast list exactly when it says so; joining adds
        // it without an activation message, as its active state came from the save.
        if (oldParent != nullptr && oldParent != t->mParent)
            oldParent->RemoveBroadcastTarget(t);
        if (t->mParent == nullptr)
            t->mRegistered = false;
        else if (t->mRegistered && !t->mParent->HasBroadcastTarget(t))
            t->mParent->AddBroadcastTarget(t, false);
    }
    return ok;
}

bool GPauseCookie::PersistMembers(void* object, GPersistState& s, int) {
    auto* cookie = static_cast<GPauseCookie*>(object);
    if (!s.IsSaving())
        cookie->mSounds.clear();
    bool ok = PersistBool(s, "mStopInstead", cookie->mStopInstead, false);
    ok = PersistAnimationArray(s, "mAnims", cookie->mAnims) && ok;
    return ok;
}

bool BroadcastTarget::PersistMembers(void* object, GPersistState& s, int) {
    return PersistBool(s, "mIsActive", static_cast<BroadcastTarget*>(object)->mIsActive, false);
}

void InstallCorePersistence() {
    Multilink::sRuntimeClass.m_PersistMembers = &Multilink::PersistMembers;
    Observer::sRuntimeClass.m_PersistMembers = &Observer::PersistMembers;
    BroadcastTarget::sRuntimeClass.m_PersistMembers = &BroadcastTarget::PersistMembers;
    Timer::sRuntimeClass.m_PersistMembers = &Timer::PersistMembers;
    GPauseCookie::sRuntimeClass.m_PersistMembers = &GPauseCookie::PersistMembers;
    Ventrix::sRuntimeClass.m_PersistMembers = &Ventrix::PersistMembers;
    InstallNotifyPersistence();
    ReportStream::sRuntimeClass.m_PersistMembers = &PersistReportStream;
    ReportMgr::sRuntimeClass.m_PersistMembers = &PersistReportMgr;
    CorePersistHooks().resource = &PersistResourceBase;
}

void FinishCoreLoad() {
    std::vector<Multilink*> all;
    for (const auto& [address, record] : Multilink::sRuntimeClass.GetInstances())
        all.push_back(static_cast<Multilink*>(const_cast<void*>(address)));
    for (Multilink* link : all)
        link->DropOneSidedLinks();
    FinishNotifyLoad();
}
