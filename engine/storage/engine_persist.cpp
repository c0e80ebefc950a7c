#include "engine/storage/engine_persist.h"
#include "engine/storage/persist_sprite_loader.h"

#include "engine/core/display_services.h"
#include "engine/core/frame_counter.h"
#include "engine/core/main_window.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/render_services.h"
#include "engine/core/text_forms.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/file_mgr.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {
PersistSpriteLoader gSpriteLoader = nullptr;
} // namespace

void SetPersistSpriteLoader(PersistSpriteLoader loader) {
    gSpriteLoader = loader;
}

namespace {

constexpr const char* kVentrixVersion = "Nov  4 1999";
constexpr std::array<const char*, 3> kShadowNames = {"None", "Blobby", "Model"};

std::string ResourceName(const GResourceTable& table, std::uint32_t handle) {
    const GResource* resource = table.Get(handle);
    return resource != nullptr ? resource->GetName() : std::string();
}

std::uint32_t ResourceHandle(const GResourceTable& table, const std::string& name) {
    const GResource* resource = name.empty() ? nullptr : table.FindByName(name.c_str());
    return resource != nullptr ? table.GetHandle(resource) : 0;
}

// A resource handle as the resource's name in both forms. On reading, a name the table does
// not hold is handed to `load` when given (0: it cannot be had); one that still does not
// resolve gives none and false.
bool PersistHandleByName(GPersistState& s, const char* name, const GResourceTable* table,
                         std::uint32_t& handle,
                         const std::function<std::uint32_t(const char*)>& load = {}) {
    std::string text = s.IsSaving() && table != nullptr ? ResourceName(*table, handle) : "";
    const bool ok = s.PersistString(name, text);
    if (s.IsSaving())
        return ok;
    handle = ok && table != nullptr ? ResourceHandle(*table, text) : 0;
    if (ok && handle == 0 && !text.empty() && load)
        handle = load(text.c_str());
    return ok && (text.empty() || handle != 0);
}

const char* PersistedShadowName(int type) {
    return type >= 0 && type < static_cast<int>(kShadowNames.size()) ? kShadowNames[type]
                                                                     : kShadowNames[0];
}

struct TableSection {
    const char* kind;
    GResourceTable* table;
    bool typed;    // models and animations carry the type id they were made with
    bool progress; // steps the progress after each resource
    // Makes the resource of a name (and type id) that the table does not hold.
    std::function<GResource*(const char* name, int type)> make;
};

// A maker of one kind that the display or rendering code may not have installed.
std::function<GResource*(const char*, int)> KindMaker(GResourceKindMakers::Maker maker) {
    return [maker](const char* name, int) { return maker != nullptr ? maker(name) : nullptr; };
}

int LockedCount(const GResourceTable& table) {
    int count = 0;
    for (int i = 0; i < table.GetCount(); ++i)
        if (const GResource* resource = table.GetAt(i); resource != nullptr && resource->IsLocked())
            ++count;
    return count;
}

int TypeIdOf(const GResource& resource) {
    if (const auto* model = dynamic_cast<const GModel*>(&resource))
        return model->m_TypeId;
    if (const auto* animation = dynamic_cast<const GAnimation*>(&resource))
        return animation->m_TypeId;
    return -1;
}

// The camera is the rendering code's class; without it installed the member holds no camera.
// A save without a camera keeps the camera there is, as does one whose camera the engine
// cannot own (it belongs to another member already).
bool PersistCamera(GPersistState& s, Ventrix& e) {
    const GEngineCameraClass& cameraClass = EngineCameraClass();
    const bool known = cameraClass.runtimeClass != nullptr && cameraClass.toObject != nullptr &&
                       cameraClass.fromObject != nullptr;
    void* camera =
        known && e.m_Camera != nullptr ? cameraClass.toObject(e.m_Camera.get()) : nullptr;
    const bool ok =
        s.PersistPointer("m_Camera", camera, known ? cameraClass.runtimeClass : nullptr);
    if (s.IsSaving() || !known || camera == nullptr)
        return ok;
    GPersistLoader* loader = s.GetLoader();
    if (loader != nullptr && loader->Claim(camera))
        e.m_Camera.reset(cameraClass.fromObject(camera));
    return ok;
}

} // namespace

bool GPersistState::PersistAnimationHandle(const char* name, std::uint32_t& handle) {
    Ventrix* engine = GetEngine();
    return PersistHandleByName(*this, name, engine ? &engine->m_Animations : nullptr, handle);
}

bool GPersistState::PersistSpriteHandle(const char* name, std::uint32_t& handle) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return PersistHandleByName(*this, name, nullptr, handle);
    // A picture from a file that nobody held locked is not among the save's own sprites: the
    // run that saved still has it in its table, but a game restored as the program starts has
    // not read it yet. It is read by its name, as the control that showed it once did (a
    // picture made in the running game has no file, and stays none).
    return PersistHandleByName(*this, name, &engine->m_Sprites, handle, [](const char* sprite) {
        return gSpriteLoader != nullptr ? gSpriteLoader(sprite) : 0u;
    });
}

bool GPersistState::PersistModelAsText(const char* name, std::uint32_t& handle) {
    Ventrix* engine = GetEngine();
    std::string text;
    if (m_Saving && engine != nullptr)
        if (const auto* model = static_cast<const GModel*>(engine->m_Models.Get(handle)))
            text = NameWithCreatorToString(model->GetName(), model->m_TypeId);
    const bool ok = PersistString(name, text);
    if (m_Saving)
        return ok;
    handle = 0;
    if (!ok || text.empty())
        return ok;
    if (engine == nullptr)
        return false;
    std::string model;
    int creator = -1;
    if (!StringToNameWithCreator(text.c_str(), model, creator)) {
        model = text;
        creator = -1;
    }
    handle = engine->LoadModel(model.c_str(), creator, false);
    return handle != 0;
}

namespace {
// One element of a handle array, for the container rules.
template <bool (GPersistState::*Transfer)(const char*, std::uint32_t&)> struct HandleElement {
    std::uint32_t handle = 0;
    bool Persist(GPersistState& s, const char* name) { return (s.*Transfer)(name, handle); }
};

template <bool (GPersistState::*Transfer)(const char*, std::uint32_t&)>
bool PersistHandleArray(GPersistState& s, const char* name, std::vector<std::uint32_t>& v) {
    std::vector<HandleElement<Transfer>> elements;
    for (std::uint32_t handle : v)
        elements.push_back({handle});
    const bool ok = PersistSequence(s, name, elements);
    if (!s.IsSaving()) {
        v.clear();
        for (const auto& element : elements)
            v.push_back(element.handle);
    }
    return ok;
}
} // namespace

bool PersistModelArray(GPersistState& s, const char* name, std::vector<std::uint32_t>& v) {
    return PersistHandleArray<&GPersistState::PersistModelAsText>(s, name, v);
}

bool PersistAnimationArray(GPersistState& s, const char* name, std::vector<std::uint32_t>& v) {
    return PersistHandleArray<&GPersistState::PersistAnimationHandle>(s, name, v);
}

bool Ventrix::PersistMembers(void* object, GPersistState& s, int) {
    auto* e = static_cast<Ventrix*>(object);
    bool ok = true;
    if (s.IsText() && s.IsSaving()) {
        std::string version = kVentrixVersion;
        s.PersistString("Ventrix Version", version);
    }

    void* fileMgr = gFileMgr;
    ok = s.PersistPointer("gFileMgr", fileMgr, &GFileMgr::sRuntimeClass) && ok;
    // The current file manager is only ever replaced by another live one.
    if (!s.IsSaving() && fileMgr != nullptr)
        gFileMgr = static_cast<GFileMgr*>(fileMgr);
    ok = PersistInt(s, "gFrame", gFrame, gFrame) && ok;
    ok = PersistInt(s, "gPrevFrame", gPrevFrame, gPrevFrame) && ok;
    if (!s.IsSaving()) {
        // The counter starts at 1 and only grows; the previous frame is the one before it.
        if (gFrame < 1)
            gFrame = 1;
        if (gPrevFrame < 0 || gPrevFrame > gFrame)
            gPrevFrame = gFrame - 1;
    }

    GPauseCookie* cookie = e->m_PauseCookie.get();
    ok = PersistPointer(s, "m_PauseCookie", cookie) && ok;
    if (!s.IsSaving() && cookie != e->m_PauseCookie.get()) {
        // The engine owns its cookie; a save handing one cookie to two owners keeps it with
        // the first.
        GPersistLoader* loader = s.GetLoader();
        if (cookie == nullptr)
            e->m_PauseCookie.reset();
        else if (loader != nullptr && loader->Claim(cookie))
            e->m_PauseCookie.reset(cookie);
    }
    ok = PersistCamera(s, *e) && ok;

    ok = PersistInt(s, "m_FrameRate", e->m_FrameRate, 67) && ok;
    ok = PersistSequence(s, "m_NotifyQueue", e->m_NotifyQueue.Entries()) && ok;
    ok = PersistPoint(s, "m_ViewportOrigin", e->m_ViewportOrigin, GPoint()) && ok;
    ok = PersistVector(s, "m_LightPos", e->m_LightPos, GVector3(10.0f, 10.0f, 10.0f)) && ok;
    ok = PersistVector(s, "m_ShadowLightPos", e->m_ShadowLightPos, GVector3(10.0f, 10.0f, 10.0f)) &&
         ok;
    ok = PersistValueName(s, "m_ShadowType", e->m_ShadowType, &PersistedShadowName,
                          static_cast<int>(kShadowNames.size()), kShadowNone) &&
         ok;
    ok = PersistHandleByName(s, "m_ShadowTex", &e->m_Textures, e->m_ShadowTex) && ok;
    ok = PersistBool(s, "m_UsedDefaultRes", e->m_UsedDefaultRes, false) && ok;
    ok = PersistInt(s, "m_LastLocalUpdateTime", e->m_LastLocalUpdateTime,
                    e->m_LastLocalUpdateTime) &&
         ok;
    ok = PersistInt(s, "m_TimeOffset", e->m_TimeOffset, e->m_TimeOffset) && ok;
    ok = PersistInt(s, "m_TimeFreezeTime", e->m_TimeFreezeTime, e->m_TimeFreezeTime) && ok;

    const std::uint32_t now = plat::TimeGetTime();
    std::uint32_t elapsed = now - e->m_StartTime;
    ok = PersistUInt(s, "win32TimeOffset", elapsed, elapsed) && ok;
    // Real time, and game time with it, continue from where the save left them.
    if (!s.IsSaving())
        e->m_StartTime = now - elapsed;
    return ok;
}

int Ventrix::PersistResources(GPersistState& s, GPersistProgressStep* progress) {
    if (progress == nullptr)
        return LockedCount(m_Models) + LockedCount(m_Animations) + LockedCount(m_Scenes);

    const GResourceKindMakers& makers = ResourceKindMakers();
    const std::array<TableSection, 6> sections = {{
        {"sprite", &m_Sprites, false, false, KindMaker(makers.sprite)},
        {"texture", &m_Textures, false, false, KindMaker(makers.texture)},
        {"bitmap8", &m_Bitmap8s, false, false, KindMaker(makers.bitmap8)},
        {"model", &m_Models, true, true,
         [this](const char* name, int type) { return CreateModel(name, type, 0); }},
        {"animation", &m_Animations, true, true,
         [this](const char* name, int type) { return CreateAnimation(name, type, 0); }},
        {"scene", &m_Scenes, false, true,
         KindMaker(m_HardwareScene ? makers.hardwareScene : makers.softwareScene)},
    }};
    int total = 0;
    for (const TableSection& section : sections) {
        GResourceTable& table = *section.table;
        const std::string className = std::string("Ventrix ") + section.kind;
        s.BeginClass(className.c_str());
        std::uint32_t count = static_cast<std::uint32_t>(LockedCount(table));
        PersistUInt(s, "@ Instance Count", count, 0);
        s.CheckCount(count);
        if (section.progress)
            total += static_cast<int>(count);

        if (s.IsSaving()) {
            int index = 0;
            for (int i = 0; i < table.GetCount(); ++i) {
                GResource* resource = table.GetAt(i);
                if (resource == nullptr || !resource->IsLocked())
                    continue;
                s.BeginInstance(index++);
                std::string name = resource->GetName();
                s.PersistString("@ Object Name", name);
                if (section.typed) {
                    int type = TypeIdOf(*resource);
                    PersistInt(s, "@ Dynamic Type", type, -1);
                }
                resource->Persist(s);
                s.EndInstance();
                if (section.progress)
                    progress->Step();
            }
            s.EndClass();
            continue;
        }

        for (std::uint32_t k = 0; k < count; ++k) {
            s.BeginInstance(static_cast<int>(k));
            std::string name;
            s.PersistString("@ Object Name", name);
            int type = -1;
            if (section.typed)
                PersistInt(s, "@ Dynamic Type", type, -1);
            GResource* resource = FindOrMake(table, name.c_str(),
                                             [&](const char* n) { return section.make(n, type); });
            if (resource != nullptr) {
                resource->Persist(s);
            } else {
                s.Report(GPersistState::kClassMissing, "Cannot make the %s '%s'", section.kind,
                         name.c_str());
                // A binary save cannot be read past data nobody can take.
                if (!s.IsText())
                    throw GPersistState::kCorruption;
            }
            s.EndInstance();
            if (section.progress)
                progress->Step();
        }
        s.EndClass();
    }
    return total;
}

GRect ClipViewportToScreen(const GPoint& origin, const GSize& viewSize) {
    // In 64 bits: a save may hold any origin, and the sums must not overflow.
    const auto clamp = [](std::int64_t v, std::int64_t hi) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, hi));
    };
    const std::int64_t width = std::max(gScreenWidth, 0);
    const std::int64_t height = std::max(gScreenHeight, 0);
    const GRect clipped(clamp(origin.x, width), clamp(origin.y, height),
                        clamp(std::int64_t{origin.x} + viewSize.cx, width),
                        clamp(std::int64_t{origin.y} + viewSize.cy, height));
    return clipped.IsValid() ? clipped : GRect::kEmpty;
}

void Ventrix::PersistEngine(GPersistState& s, GPersistProgressStep& progress) {
    PersistResources(s, &progress);
    if (s.IsSaving())
        return;
    // The viewport is read back and set again inside the screen, with the loaded camera's view.
    if (const GDisplayServices* display = GetDisplayServices();
        display != nullptr && display->restoreViewport != nullptr) {
        display->restoreViewport(*this);
        return;
    }
    // Without a display there is no view but the whole screen.
    const GRect viewport =
        ClipViewportToScreen(m_ViewportOrigin, GSize(gScreenWidth, gScreenHeight));
    m_ViewportOrigin = GPoint(viewport.left, viewport.top);
}

int GVentrixPersistEngine::CountResources(GPersistState& state) {
    return mEngine.CountResources(state);
}

void GVentrixPersistEngine::PersistEngine(GPersistState& state, GPersistProgressStep& step) {
    mEngine.PersistEngine(state, step);
}

void GVentrixPersistEngine::ResourcesLoaded(GPersistState& state) {
    mEngine.ResourcesLoaded(state.IsSaving() ? 0 : 1);
}
