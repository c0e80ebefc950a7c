/*
 * Runs the engine object: its clock, the work of each frame, window-message hooks, log files and
 * the fatal-error path. The constructor publishes the object in gEngine, through which GetEngine
 * and the memory handlers reach it. Game time is real time minus m_TimeOffset; nested freezes hold
 * it still, and the last thaw raises the offset by the time that went by. Step reads that clock
 * once and hands the result, or the time elapsed since the last step, to the parts that need it.
 * Error formats its text and passes it to FatalError, which logs it, shows it and normally throws.
 */
#include "engine/core/ventrix.h"

#include "engine/core/disc_service.h"
#include "engine/core/file_origin.h"
#include "engine/core/frame_counter.h"
#include "engine/core/memory.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/render_services.h"
#include "engine/core/resource.h"
#include "engine/core/sound_services.h"
#include "engine/core/system_info.h"
#include "platform/os/clock.h"
#include "platform/os/dialog.h"
#include "platform/os/process_paths.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>

namespace {

// The engine constructed last; this pointer does not own it.
Ventrix* gEngine = nullptr;

// Drive-rooted Windows paths ("c:\error.txt") land in the writable directory.
std::string ResolveEnginePath(const std::string& path) {
    // Setting bit 0x20 folds upper-case letters to lower case, so "C:\logs\a.txt" matches and
    // becomes "logs/a.txt" under the writable directory. "C:a.txt", with no slash after the colon,
    // is returned as it came.
    if (path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
        path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
        std::string rest = path.substr(3);
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        std::string directory = plat::FindWritableDirectory();
        if (directory.empty())
            directory = plat::TempDirectory();
        return directory + "/" + rest;
    }
    return path;
}

std::string BoundedPath(const char* path) {
    if (!path)
        return {};
    std::string copy(path);
    // One place is kept for a terminator; a longer path is cut without a report.
    if (copy.size() > Ventrix::kMaxPath - 1)
        copy.resize(Ventrix::kMaxPath - 1);
    return copy;
}

// What a failed allocation calls: the engine's purge and its out-of-memory path.
bool EnginePurge(std::size_t target) {
    // Looked up at the time of the call; without an engine the answer is false, meaning nothing
    // was purged.
    Ventrix* engine = GetEngine();
    return engine != nullptr && engine->PurgeCache(target);
}

void EngineOutOfMemory() {
    if (Ventrix* engine = GetEngine())
        engine->OutOfMemory();
}

void InstallMemoryHandlers(bool install) {
    SetMemoryPurgeHandler(install ? &EnginePurge : nullptr);
    SetOutOfMemoryHandler(install ? &EngineOutOfMemory : nullptr);
}

} // namespace

// While this is true, FatalError returns to its caller instead of throwing.
bool gReportingUnhandled = false;

namespace {
GRuntimeClass* const kVentrixBases[] = {G_RUNTIME_CLASS(GNotifyTarget)};
}
// Abstract: no factory. The member callback comes with the persistence streams.
GRuntimeClass Ventrix::sRuntimeClass("Ventrix", 33, sizeof(Ventrix), 50, nullptr, nullptr, nullptr,
                                     1, kVentrixBases);

Ventrix* GetEngine() {
    return gEngine;
}

Ventrix::Ventrix() : m_StartTime(plat::TimeGetTime()) {
    gEngine = this;
    // The engine object exists in every run: a save finds it, never makes it.
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
    // The engine owns what its tables hold.
    for (GResourceTable* table :
         {&m_Sprites, &m_Textures, &m_Bitmap8s, &m_Models, &m_Animations, &m_Morphs, &m_Scenes})
        table->m_AutoDelete = true;
    // Comes after gEngine is set, because the handlers find the engine through it.
    InstallMemoryHandlers(true);
}

Ventrix::~Ventrix() {
    // Only the published engine takes the handlers down; an older one destroyed after a newer was
    // made leaves the newer one's in place.
    if (gEngine == this) {
        InstallMemoryHandlers(false);
        gEngine = nullptr;
    }
    sRuntimeClass.RemoveInstance(this);
    // The tables go in reverse member order (scenes first, sprites last), then the queue and
    // the target part.
}

// ---- clock ----

int Ventrix::GetRealTime() {
    // Counts up from kRealTimeBase, not from 0, beginning when the engine is constructed.
    return static_cast<int>(plat::TimeGetTime() - m_StartTime + std::uint32_t(kRealTimeBase));
}

int Ventrix::GetGameTime() {
    if (m_FreezeCount > 0)
        return m_TimeFreezeTime;
    return static_cast<int>(static_cast<std::uint32_t>(GetRealTime()) -
                            static_cast<std::uint32_t>(m_TimeOffset));
}

int Ventrix::GetTime() {
    return GetGameTime();
}

void Ventrix::FreezeTime() {
    // The time has to be taken before the count goes up: once frozen, GetGameTime just returns
    // m_TimeFreezeTime. Inner freezes keep the first one's time.
    if (m_FreezeCount == 0)
        m_TimeFreezeTime = GetGameTime();
    m_FreezeCount += 1;
    // OnPause is called for the outermost freeze only, when the clock already stands still.
    if (m_FreezeCount == 1 && !m_InFatalError)
        OnPause();
}

void Ventrix::ThawTime() {
    // An unmatched thaw would leave the count negative and the clock running through the next
    // freeze.
    if (m_FreezeCount <= 0)
        return;
    m_FreezeCount -= 1;
    if (m_FreezeCount == 0) {
        // The count is already 0, so GetGameTime runs again on the old offset and the difference
        // is the length of the freeze. With offset 0, frozen at 5000 and thawed at real time 8000,
        // the offset becomes 3000 and game time goes on from 5000.
        m_TimeOffset = static_cast<int>(static_cast<std::uint32_t>(m_TimeOffset) +
                                        static_cast<std::uint32_t>(GetGameTime()) -
                                        static_cast<std::uint32_t>(m_TimeFreezeTime));
        if (!m_InFatalError)
            OnResume();
    }
}

void Ventrix::SkipTime(int ms) {
    if (m_FreezeCount > 0) {
        // Frozen game time is the freeze time itself: moving it forward fast-forwards the
        // clock, and the thaw then resumes from there without a jump.
        m_TimeFreezeTime += ms;
        return;
    }
    const auto offset = static_cast<std::uint32_t>(m_TimeOffset);
    const auto skip = static_cast<std::uint32_t>(ms);
    // True when the subtraction does not wrap below zero. Offset 3000 and skip 1000 give 2000,
    // which puts game time 1000 ahead. Offset 500 is too small for that skip, so the start time
    // moves back instead and real time jumps ahead as well.
    if (offset - skip <= offset) {
        m_TimeOffset = static_cast<int>(offset - skip);
        m_TimeFreezeTime -= ms;
    } else {
        m_StartTime -= skip;
    }
}

// ---- frame ----

void Ventrix::Step() {
    // A purge another thread asked for runs here, on the main thread.
    ServiceDeferredPurge();
    RestoreLostSurfaces(false);
    const int now = GetGameTime();
    if (m_CDMgr)
        m_CDMgr->Tick(now);
    OnFrame(now);
    for (int i = 0; i < m_Models.GetCount(); ++i)
        if (auto* model = static_cast<GModel*>(m_Models.GetAt(i)))
            model->Tick();
    // On the first step, or when the clock has gone backwards, the elapsed time is 0 rather than a
    // huge or negative step.
    if (m_LastLocalUpdateTime == 0 || m_LastLocalUpdateTime > now)
        m_LastLocalUpdateTime = now;
    const int elapsed = now - m_LastLocalUpdateTime;
    m_LastLocalUpdateTime = now;
    UpdateAnimations(elapsed);
    if (m_SoundMgr)
        m_SoundMgr->Update();
    // Comes last, so receivers see models, animations and sound already advanced for this frame.
    DeliverNotifications();
}

void Ventrix::UpdateAnimations(int elapsedMs) {
    for (int i = 0; i < m_Animations.GetCount(); ++i)
        if (auto* animation = static_cast<GAnimation*>(m_Animations.GetAt(i)))
            if (animation->IsRunning())
                animation->Update(elapsedMs, 0);
    for (int i = 0; i < m_Morphs.GetCount(); ++i) {
        auto* morph = static_cast<GMorph*>(m_Morphs.GetAt(i));
        // Steps count from 0, so a morph with 5 steps ends at step 4. One that is already there is
        // passed over; one that gets there in this update is deleted below.
        if (!morph || morph->GetCurrentStep() >= morph->GetStepCount() - 1)
            continue;
        morph->Update(elapsedMs);
        if (morph->GetCurrentStep() >= morph->GetStepCount() - 1)
            m_Morphs.Delete(morph);
    }
}

int Ventrix::PurgeOldAnimations(int maxAgeFrames) {
    for (int i = 0; i < m_Animations.GetCount(); ++i) {
        auto* animation = static_cast<GAnimation*>(m_Animations.GetAt(i));
        // Unloads only track data that is loaded, not locked and older than the limit.
        if (animation && animation->m_Loaded && animation->m_LockCount <= 0 &&
            animation->HasTrackData() && animation->GetAge() > maxAgeFrames)
            animation->Unload();
    }
    // This is the size of the whole table, not the number of animations unloaded.
    return m_Animations.GetCount();
}

void ResetFrameRateSampler();

void Ventrix::DeleteMorphsAndStopAnimations() {
    for (int i = 0; i < m_Morphs.GetCount(); ++i)
        m_Morphs.Delete(m_Morphs.GetAt(i));
    for (int i = 0; i < m_Animations.GetCount(); ++i)
        if (auto* animation = static_cast<GAnimation*>(m_Animations.GetAt(i)))
            animation->Stop(0, 0);
}

void Ventrix::ReleaseResources() {
    ResetFrameRateSampler();
    m_PauseCookie.reset();
    // Morphs are deleted and animations stopped before their tables are cleared. Sprites,
    // textures, bitmaps and models are not cleared here.
    DeleteMorphsAndStopAnimations();
    m_Morphs.Clear();
    m_Animations.Clear();
    m_Scenes.Clear();
}

// ---- window-message hooks ----

void Ventrix::AddWindowHook(GWindowHookFunction function, void* context, bool insertBeforeEqual,
                            int priority) {
    // Function and context together identify a hook; adding the same pair again changes nothing,
    // not even its priority.
    for (const GWindowHook& hook : m_WindowHooks)
        if (hook.m_Function == function && hook.m_Context == context)
            return;
    auto at = m_WindowHooks.begin();
    // The list runs from low to high priority. Adding a 5 to 1, 5, 5, 10 puts it ahead of both
    // fives with insertBeforeEqual and behind them without.
    while (at != m_WindowHooks.end() &&
           (insertBeforeEqual ? at->m_Priority < priority : at->m_Priority <= priority))
        ++at;
    m_WindowHooks.insert(at, GWindowHook{function, context, priority});
}

void Ventrix::RemoveWindowHook(GWindowHookFunction function, void* context) {
    for (auto it = m_WindowHooks.begin(); it != m_WindowHooks.end(); ++it) {
        if (it->m_Function == function && it->m_Context == context) {
            m_WindowHooks.erase(it);
            return;
        }
    }
}

bool Ventrix::CallWindowHooks(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                              plat::LPARAM lParam, plat::LRESULT* result) {
    // A hook may remove itself (or others) while it runs: walk a snapshot and skip hooks that
    // are gone by the time their turn comes.
    const std::vector<GWindowHook> snapshot(m_WindowHooks.begin(), m_WindowHooks.end());
    for (const GWindowHook& hook : snapshot) {
        bool present = false;
        // Checked against the live list before each call. A hook added during the walk is not in
        // the snapshot and waits for the next message.
        for (const GWindowHook& live : m_WindowHooks)
            present =
                present || (live.m_Function == hook.m_Function && live.m_Context == hook.m_Context);
        if (!present)
            continue;
        plat::LRESULT value = 0;
        // The first hook to return true ends the walk, and only then is the caller's result
        // written.
        if (hook.m_Function(window, message, wParam, lParam, hook.m_Context, &value)) {
            *result = value;
            return true;
        }
    }
    return false;
}

// ---- reports ----

void Ventrix::WriteLine(const std::string& path, const char* format, va_list args) {
    // An empty file name turns this report off.
    if (path.empty())
        return;
    char text[6000];
    // Longer text is cut to fit the buffer, with its terminator kept.
    std::vsnprintf(text, sizeof text, format, args);
    std::string trimmed(text);
    // Callers may or may not end their text with a line break; stripping it here leaves exactly
    // the one added below.
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();

    const std::time_t now = std::time(nullptr);
    char when[64] = "";
    // ctime_r ends its text with a newline, which would split the log line and is removed next.
    ctime_r(&now, when);
    std::string stamp(when);
    while (!stamp.empty() && stamp.back() == '\n')
        stamp.pop_back();
    const char* machine = GetMachineNameForLogs();

    m_ReportFiles.AppendLine(ResolveEnginePath(path),
                             stamp + " \\\\" + machine + ": " + trimmed + "\r\n");
}

void Ventrix::LogErrorV(const char* format, va_list args) {
    WriteLine(m_ErrorFile, format, args);
}

void Ventrix::LogV(const char* format, va_list args) {
    // The category bit silences ordinary logs only; LogErrorV does not look at it.
    if (m_DebugCategories & kDebugEnableLogs)
        WriteLine(m_LogFile, format, args);
}

void Ventrix::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void Ventrix::LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogErrorV(format, args);
    va_end(args);
}

void Ventrix::Error(const char* format, ...) {
    char text[6000];
    va_list args;
    va_start(args, format);
    // Formatted before the call because FatalError takes finished text, not a format and
    // arguments.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    FatalError(text);
}

int Ventrix::ShowMessage(const char* format, ...) {
    char text[6000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return MessageBox(text, nullptr, 0);
}

void Ventrix::SetErrorFile(const char* path) {
    m_ErrorFile = BoundedPath(path);
}
void Ventrix::SetLogFile(const char* path) {
    m_LogFile = BoundedPath(path);
}

void Ventrix::ReportOpenError(const char* path) {
    Error("Error opening %s%s", path ? path : "", FileOriginNote(path).c_str());
}

void Ventrix::EndRender() {
    // An end without a matching begin is ignored, so the count stays at 0 or above.
    if (m_RenderNesting > 0)
        --m_RenderNesting;
}

void Ventrix::FatalError(const char* text) {
    // An error raised while the first is still being reported is only logged, and control returns
    // to the caller. This method does not clear the flag again.
    const bool again = m_InFatalError;
    m_InFatalError = true;
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    LogError("%s", text ? text : "");
    if (again)
        return;
    // A failure while closing the rendering or showing the box is swallowed, so the code still
    // reaches the throw below.
    try {
        // The separate counter ends the loop after the starting number of levels, even if
        // EndRender does not bring the nesting down.
        for (int open = m_RenderNesting; open > 0 && m_RenderNesting > 0; --open)
            EndRender();
        if (auto close = SceneRendererHooks().closeRenderLevels)
            close();
        MessageBox(text, nullptr, plat::MB_ICONHAND);
    } catch (...) {
    }
    if (gReportingUnhandled)
        return;
    // Throws an int, so a handler for std::exception does not catch it.
    throw 0;
}

void Ventrix::OutOfMemory() {
    Error("Out of memory.");
}

int Ventrix::PreTranslateMessage(plat::UINT, plat::WPARAM, plat::LPARAM) {
    return 0;
}
