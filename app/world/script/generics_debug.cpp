// Script commands on the engine's debug flags and memory budget.
#include "app/world/script/generics.h"
#include "engine/core/debug_category.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/render_settings.h"

#include <string>

namespace {
// Heap-check flags that scripts may set: this build has no heap checker to switch, so the flags
// are only kept, for scripts that read them back.
const char* const kHeapCheckNames[] = {"CrtAllocMem", "CrtDelayFreeMem", "CrtCheckAlways",
                                       "CrtCheckCrt", "CrtLeakCheck"};

// Flags whose change the software rasterizer's cached surfaces must see.
constexpr std::uint32_t kSurfaceFlags = (1u << kDebugNoMipMap) | (1u << kDebugShowBoundBoxes) |
                                        (1u << kDebugShowLightmaps) | (1u << kDebugShowSurfaces) |
                                        (1u << kDebugShowSurfSizes) | (1u << kDebugShowTexSizes);

enum class Change { Set, Clear, Toggle };

// Carries out the three flag commands. Returns 1 without an engine or for a name that
// ReadDebugFlags does not know, and 0 otherwise, even when nothing had to change.
int ChangeFlags(const char* text, Change change) {
    Ventrix* engine = GetEngine();
    Generics::DebugFlags flags;
    if (engine == nullptr || !Generics::ReadDebugFlags(text != nullptr ? text : "", flags))
        return 1;
    // Heap-check names succeed here, before the engine's mask is read or written.
    if (flags.heapCheck)
        return 0;
    const std::uint32_t before = engine->m_DebugCategories;
    // One bit already on counts as the whole name being on. With before 0110 and bits 0011, Set
    // leaves 0110, while Clear and Toggle both give 0100; with before 0100, Set and Toggle both
    // give 0111.
    const bool any = (before & flags.bits) != 0;
    std::uint32_t after = before;
    switch (change) {
    case Change::Set:
        if (!any)
            after |= flags.bits;
        break;
    case Change::Clear:
        if (any)
            after &= ~flags.bits;
        break;
    case Change::Toggle:
        after = any ? after & ~flags.bits : after | flags.bits;
        break;
    }
    // Stopping on an unchanged mask keeps a repeated Set or Clear from flushing the surface cache
    // for nothing.
    if (after == before)
        return 0;
    // The mask is stored before the hook and the engine's callback run, so both already find the
    // new flags in it.
    engine->m_DebugCategories = after;
    if ((flags.bits & kSurfaceFlags) != 0) {
        if (auto flush = render::GetRenderSettings().mHooks.flushSurfaceCache)
            flush();
        engine->OnRenderStateChanged();
    }
    return 0;
}
} // namespace

// Category names are tried first, then the heap-check names without regard to case. As out is
// reset up front, an unknown name leaves default flags behind, not those of an earlier call.
bool Generics::ReadDebugFlags(std::string_view text, DebugFlags& out) {
    std::string name(text);
    TrimString(name);
    out = DebugFlags();
    std::uint32_t bits = 0;
    if (!name.empty() && TextToDebugCategories(name.c_str(), bits)) {
        out.bits = bits;
        return true;
    }
    for (const char* heap : kHeapCheckNames)
        if (EqualNoCase(name, heap)) {
            out.heapCheck = true;
            return true;
        }
    return false;
}

int Generics::SetDebugFlag(const char* name) {
    return ChangeFlags(name, Change::Set);
}

int Generics::ClearDebugFlag(const char* name) {
    return ChangeFlags(name, Change::Clear);
}

int Generics::ToggleDebugFlag(const char* name) {
    return ChangeFlags(name, Change::Toggle);
}

// The result is zeroed before the name is checked, so it is defined even when 1 is returned. A
// missing engine reads as 0 with success, unlike in the commands that change flags.
int Generics::GetDebugFlag(int* result, const char* name) {
    DebugFlags flags;
    *result = 0;
    if (!ReadDebugFlags(name != nullptr ? name : "", flags))
        return 1;
    Ventrix* engine = GetEngine();
    *result = engine != nullptr && (engine->m_DebugCategories & flags.bits) != 0 ? 1 : 0;
    return 0;
}

int Generics::SetMemoryLimits(int bytes, int surfacePercent, int cachePercent) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return 1;
    engine->SetMemoryBudget(bytes, surfacePercent, cachePercent);
    return 0;
}

int Generics::DumpLoadedSurfaceObjects() {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return 1;
    engine->LogSurfaceUsage();
    return 0;
}
