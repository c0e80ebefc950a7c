/*
 * Loads a scene from its description and BSP tree and holds its models, surfaces, textures, sky
 * faces and light maps. Load and LoadFromMemory both end in ReadScene, which reads the sky and the
 * BSP data, then the light map set, then sorts the model names, and builds the surfaces last
 * because they carry ranks in that sorted list. The calls that take a model name go through
 * FindModel, which searches the same list. The first lock on the scene locks the textures it holds
 * and the last unlock releases them, so a texture swapped in between must have its lock moved as
 * well.
 */
#include "engine/render/scene.h"

#include "engine/core/file_origin.h"
#include "engine/core/float_to_int.h"
#include "engine/core/render_services.h"
#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/display/bitmap8.h"
#include "engine/render/render_error.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/g_config_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace render {

namespace {

// The position in this list is the face number that the sky textures, names, masks and quarters
// are indexed by, so Left is 0 and Down is 5.
constexpr const char* kSkyKeys[6] = {"Left", "Right", "Front", "Back", "Up", "Down"};

// Halves round up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int RoundToInt(float v) {
    return TruncateToInt(std::floor(v + 0.5f));
}

// Changes only the letters a to z, whatever the locale, so the same name always gives the same
// key. The name must not be null.
std::string Upper(const char* name) {
    std::string text = name;
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The service that knows formats and qualities is preferred; the plain texture hook ignores both.
// With neither filled in the handle is 0, and the scene still loads.
GTextureHandle LoadSceneTexture(const char* name, int format, int quality) {
    if (SceneServices().loadWithFormat != nullptr)
        return SceneServices().loadWithFormat(name, format, quality);
    if (RenderHooks().textures.load != nullptr)
        return RenderHooks().textures.load(name);
    return 0;
}

// Handle 0 stands for no texture and is skipped, so callers can pass handles without testing them.
void LockTexture(GTextureHandle texture, bool lock) {
    if (texture == 0)
        return;
    auto fn = lock ? RenderHooks().textures.lock : RenderHooks().textures.unlock;
    if (fn != nullptr)
        fn(texture);
}

// False means only that the file could not be opened, which lets the caller try another. A failed
// read goes to RaiseFileError instead, and an empty file succeeds with no bytes. The file manager
// must exist.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::uint32_t file = 0;
    gFileMgr->Open(file, path.c_str(), GFileMgr::kModeRead);
    if (file == 0)
        return false;
    const std::int32_t size = gFileMgr->GetSize(file);
    bytes.assign(size > 0 ? static_cast<std::size_t>(size) : 0, 0);
    const bool read = size >= 0 && (size == 0 || gFileMgr->Read(file, bytes.data(), size, 1) == 1);
    // Closed before the result is looked at, so a failed read does not leave the file open.
    gFileMgr->Close(file);
    if (!read)
        RaiseFileError("Error reading %s%s", path.c_str(), FoundFileNote(path.c_str()).c_str());
    return true;
}

// The view width detail distances are measured for: the engine camera's, or the services' when
// there is no camera (tools and tests load scenes without an engine).
int DetailViewWidth() {
    int width = 0;
    if (const Ventrix* engine = GetEngine(); engine != nullptr && engine->m_Camera != nullptr)
        engine->m_Camera->GetViewSize(&width, nullptr, nullptr, nullptr, nullptr);
    // A camera that reports no width falls back to the services' width too.
    return width > 0 ? width : SceneServices().viewWidth;
}

} // namespace

GSceneServices& SceneServices() {
    static GSceneServices services;
    return services;
}

// Grows a surface's light map block to whole multiples of 8 texels and adjusts scale and offset so
// the light map stays where it was. The scale and offset describe the light map coordinate (texel
// / width + offset) * scale, which is 0 at left and 1 at right.
void RefitLightMapBlock(GSceneSurface& s, float detail, int width, int height, int viewWidth) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float left = -s.uOffset * w, top = -s.vOffset * h;
    const float right = left + w / s.uScale, bottom = top + h / s.vScale;
    // Beyond a million texels no block can be stored in 16 bits anyway.
    const auto usable = [](float v) { return std::isfinite(v) && std::fabs(v) < 1e6f; };
    bool ok = width > 0 && height > 0 && s.uScale != 0.0f && s.vScale != 0.0f && usable(left) &&
              usable(top) && usable(right) && usable(bottom);
    int x0 = 0, y0 = 0, blockW = 0, blockH = 0;
    if (ok) {
        // Clearing the low three bits rounds down on both sides of zero: 10 gives 8 and -3 gives
        // -8.
        x0 = RoundToInt(left) & ~7;
        y0 = RoundToInt(top) & ~7;
        blockW = ((RoundToInt(right) + 7) & 0xFFF8) - x0;
        blockH = ((RoundToInt(bottom) + 7) & 0xFFF8) - y0;
        ok = blockW > 0 && blockH > 0 && blockW <= 0xFFFF && blockH <= 0xFFFF;
    }
    if (!ok) {
        // No light map rather than a division by zero: the block is the texture itself.
        s.flags |= kSurfaceNoLightMap;
        // A missing texture has size 0 x 0 and gets a block of 8 x 8; a width of 100 gives 104.
        // The upper bound is the largest multiple of 8 that fits 16 bits.
        s.blockWidth = static_cast<std::uint16_t>(std::clamp((width + 7) & ~7, 8, 0xFFF8));
        s.blockHeight = static_cast<std::uint16_t>(std::clamp((height + 7) & ~7, 8, 0xFFF8));
    } else {
        // For width 64, offset -0.15625 and scale 3.2 the block runs from texel 10 to 30. It is
        // widened to 8 to 32, so blockW is 24, the scale becomes 3.2 * 20 / 24 = 64 / 24 and the
        // offset -8 / 64.
        s.uScale = s.uScale * (right - left) / static_cast<float>(blockW);
        s.vScale = s.vScale * (bottom - top) / static_cast<float>(blockH);
        s.uOffset += (left - static_cast<float>(x0)) / w;
        s.vOffset += (top - static_cast<float>(y0)) / h;
        s.blockWidth = static_cast<std::uint16_t>(blockW);
        s.blockHeight = static_cast<std::uint16_t>(blockH);
    }
    // A larger block gives a shorter distance: detail 1, a view 640 wide and a longer side of 64
    // give 5. Both paths above leave the sides above zero, so the division is sound, and the
    // result is kept at 1 or more.
    const float distance = detail * static_cast<float>(viewWidth) * 0.5f /
                           static_cast<float>(std::max(s.blockWidth, s.blockHeight));
    s.detailDistance = std::max(1, TruncateToInt(distance));
}

// Without a light map set of its own the scene takes the set that bears its name.
GScene::GScene(const char* name, const char* lightMapSet)
    : GResource(name), m_LMapName(lightMapSet != nullptr ? lightMapSet : name) {}

GScene::~GScene() = default;

void GScene::Load() {
    if (m_Loaded)
        return;
    GResource::Load();
    if (gFileMgr == nullptr)
        RaiseFileError("Error opening %s.scn", GetName());
    std::string scnPath = std::string(GetName()) + ".scn";
    char found[260] = {};
    if (gFileMgr->FindFile(scnPath.c_str(), found, sizeof found) && found[0] != '\0')
        scnPath = found;
    // Held locally until the BSP bytes have been read, so a failure up to that point leaves
    // m_Description as it was.
    auto description = std::make_unique<GConfigFile>(scnPath.c_str());
    // Read again whenever the scene is: a save holds the scene by name, never its description.
    KeepOutOfSaves(description.get());
    description->Load(gFileMgr); // a missing description reads as empty
    description->SetSection("");
    // The description may name another BSP file; without a "bsp" key the scene's own name is used,
    // so "town" reads town.bsp.
    std::string path = std::string(description->GetString("bsp", GetName())) + ".bsp";
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        // A missing BSP file is noted with the engine and default.bsp takes its place; it is an
        // error only when that cannot be opened either. The wanted name is kept for the message.
        if (Ventrix* engine = GetEngine())
            engine->NoteMissingResource(GetTypeName(), path.c_str());
        const std::string wanted = path;
        path = "default.bsp";
        if (!ReadWholeFile(path, bytes))
            RaiseFileError("Error opening %s%s in place of %s", path.c_str(),
                           FileOriginNote(path.c_str()).c_str(), wanted.c_str());
    }
    m_Description = std::move(description);
    ReadScene(*m_Description, bytes.data(), bytes.size(), path.c_str());
}

// Reads from the caller's buffers in place of the .scn and .bsp files; the .scn name only labels
// the configuration. Unlike Load, it does not stop at a loaded scene but unloads it first.
void GScene::LoadFromMemory(const std::string& description, const std::uint8_t* bsp,
                            std::size_t size, const char* path) {
    if (m_Loaded)
        Unload();
    GResource::Load();
    auto config = std::make_unique<GConfigFile>((std::string(GetName()) + ".scn").c_str());
    KeepOutOfSaves(config.get());
    config->ParseText(description);
    m_Description = std::move(config);
    ReadScene(*m_Description, bsp, size, path);
}

void GScene::ReadScene(GConfigFile& description, const std::uint8_t* bsp, std::size_t size,
                       const char* path) {
    try {
        description.SetSection("Skybox");
        for (int i = 0; i < 6; ++i)
            SetSkyFace(i, description.GetString(kSkyKeys[i], nullptr));
        m_Azimuth = description.GetFloat("Azimuth", 0.0f);
        ReadBsp(bsp, size, path, GetName(), WantsSurfaceMeshes(), m_Bsp);
    } catch (...) {
        // A refused file leaves the scene empty rather than half-read.
        m_Bsp = BspData{};
        throw;
    }
    m_Version = m_Bsp.version;
    AllocRenderData();
    // Has to follow ReadBsp, because the set is accepted only if its image count matches the
    // number of surfaces.
    LoadLightMapSet(m_LMapName);

    // Model names: upper-cased, duplicates merged, sorted; surfaces renumbered by rank.
    std::map<std::string, int> ranks;
    // The map both sorts and merges: "Wall", "door" and "DOOR" become DOOR with rank 0 and WALL
    // with rank 1.
    for (const std::string& name : m_Bsp.modelNames)
        ranks.emplace(Upper(name.c_str()), 0);
    m_ModelNames.clear();
    for (auto& [name, rank] : ranks) {
        rank = static_cast<int>(m_ModelNames.size());
        m_ModelNames.push_back(name);
    }
    m_ModelVisible.assign(m_ModelNames.size(), 1);
    // Replaces each surface's index into the file's name list with its rank. m_Bsp.modelNames
    // keeps the file's order, so a second pass over the same records would look up the wrong
    // names. It must run before LoadSurfaces copies the numbers.
    for (BspSurfaceRecord& s : m_Bsp.surfaces)
        s.model = static_cast<std::uint16_t>(ranks[Upper(m_Bsp.modelNames[s.model].c_str())]);
    LoadSurfaces();
}

void GScene::LoadSurfaces() {
    m_Surfaces.assign(m_Bsp.surfaces.size(), {});
    const int viewWidth = DetailViewWidth();
    for (std::size_t i = 0; i < m_Surfaces.size(); ++i) {
        const BspSurfaceRecord& record = m_Bsp.surfaces[i];
        GSceneSurface& s = m_Surfaces[i];
        s.model = record.model;
        s.flags = record.flags;
        s.uOffset = record.uOffset;
        s.vOffset = record.vOffset;
        s.uScale = record.uScale;
        s.vScale = record.vScale;
        s.textureName = record.texture;
        const int format = (record.flags & kSurfaceTranslucent) ? 6 : 1;
        // The high flag wins when both quality flags are set.
        const int quality = (record.flags & kSurfaceQualityHigh)  ? 2
                            : (record.flags & kSurfaceQualityLow) ? 0
                                                                  : 1;
        s.texture = LoadSceneTexture(record.texture.c_str(), format, quality);
        int width = 0, height = 0;
        // An unknown size is passed on as 0 x 0, which makes RefitLightMapBlock mark the surface
        // as having no light map.
        if (s.texture == 0 || SceneServices().size == nullptr ||
            !SceneServices().size(s.texture, width, height))
            width = height = 0;
        // Comes after the copies above, since it reads and rewrites the surface's scale, offset
        // and flags.
        RefitLightMapBlock(s, record.detail, width, height, viewWidth);
    }
}

// The handle is cleared first, so every early return leaves the scene without light maps. An empty
// set name is a valid way to ask for that.
void GScene::LoadLightMapSet(const std::string& setName) {
    m_LightMaps = 0;
    if (setName.empty() || gFileMgr == nullptr)
        return;
    const std::string file = setName + ".mul";
    if (!gFileMgr->Exists(file.c_str()))
        return;
    const GTextureHandle maps = LoadSceneTexture(setName.c_str(), 7, 2);
    if (maps == 0)
        return;
    // The set must hold one image per surface. Without the count service the count is 0, and only
    // a scene with no surfaces accepts the set.
    const int images = SceneServices().imageCount ? SceneServices().imageCount(maps) : 0;
    if (images != static_cast<int>(m_Bsp.surfaces.size())) {
        if (Ventrix* engine = GetEngine())
            engine->Log("Error: light map set %s%s does not match BSP tree %s%s - # surfaces in "
                        "scene: %d, # textures in light map: %d",
                        setName.c_str(), ".mul", GetName(), ".bsp",
                        static_cast<int>(m_Bsp.surfaces.size()), images);
        return;
    }
    m_LightMaps = maps;
}

// Drops the handles without unlocking them, so the scene's locks must be gone by now; Unload gets
// here only at lock count 0. The auxiliary texture is forgotten too and has to be set again after
// a reload.
void GScene::ResetRenderData() {
    m_Bsp = BspData{};
    m_Surfaces.clear();
    m_LightMaps = 0;
    m_AuxTexture = 0;
    m_SkySplit = false;
    m_Version = 0;
}

int GScene::Unload() {
    // While the scene is locked its data stays, and the base class alone handles the call.
    if (m_LockCount > 0 || !m_Loaded)
        return GResource::Unload();
    m_ModelVisible.clear();
    m_ModelNames.clear();
    m_Description.reset();
    // Must come before ResetRenderData: clearing a face sets m_SkySplit anew, and the reset then
    // leaves it false.
    ClearSky();
    ResetRenderData();
    return GResource::Unload();
}

// Loading makes all models visible again, so the old flags are put back afterwards. They are
// matched by position in the sorted list, and dropped if the number of models has changed.
void GScene::Reload() {
    const std::vector<std::uint8_t> visible = m_ModelVisible;
    Unload();
    Load();
    if (visible.size() == m_ModelVisible.size())
        m_ModelVisible = visible;
}

int GScene::Lock() {
    const int count = GResource::Lock();
    // Only the step from 0 to 1 reaches the textures; further locks on the scene just count.
    if (count == 1)
        LockResources(true);
    return count;
}

int GScene::Unlock() {
    const int before = m_LockCount;
    const int count = GResource::Unlock();
    // The count before the call is checked so that an unlock on an unlocked scene does not release
    // the textures a second time.
    if (before > 0 && count == 0)
        LockResources(false);
    return count;
}

// A null or empty name, or one without a .bmp file, keeps the present texture, so this call cannot
// be used to clear it.
void GScene::SetAuxTexture(const char* name) {
    if (name == nullptr || name[0] == '\0' || gFileMgr == nullptr ||
        !gFileMgr->Exists((std::string(name) + ".bmp").c_str()))
        return;
    const GTextureHandle texture = LoadSceneTexture(name, 1, 2);
    if (texture == m_AuxTexture)
        return;
    // The scene's locks move from the old texture to the new one.
    if (m_LockCount > 0) {
        LockTexture(m_AuxTexture, false);
        LockTexture(texture, true);
    }
    m_AuxTexture = texture;
}

// A texture shared by several surfaces is locked once for each of them. The unlock walks the same
// lists, so the handles must not change in between unless their locks move along.
void GScene::LockResources(bool lock) {
    LockTexture(m_LightMaps, lock);
    LockTexture(m_AuxTexture, lock);
    for (GTextureHandle sky : m_SkyTextures)
        LockTexture(sky, lock);
    for (GTextureHandle quarter : m_SkyQuads)
        LockTexture(quarter, lock);
    for (const GSceneSurface& s : m_Surfaces)
        LockTexture(s.texture, lock);
}

int GScene::FindModel(const char* name) {
    Touch();
    if (name == nullptr)
        return -1;
    const std::string key = Upper(name);
    // The binary search relies on ReadScene having stored the names upper-cased and sorted. Null
    // and unknown names give -1.
    const auto at = std::lower_bound(m_ModelNames.begin(), m_ModelNames.end(), key);
    return at != m_ModelNames.end() && *at == key ? static_cast<int>(at - m_ModelNames.begin())
                                                  : -1;
}

bool GScene::IsModelVisible(const char* name) {
    const int model = FindModel(name);
    return model >= 0 && m_ModelVisible[model] != 0;
}

int GScene::SetModelVisible(const char* name, bool visible) {
    const int model = FindModel(name);
    if (model >= 0)
        m_ModelVisible[model] = visible ? 1 : 0;
    return model;
}

void GScene::SetAllModelsVisible(bool visible) {
    Touch();
    std::fill(m_ModelVisible.begin(), m_ModelVisible.end(), visible ? 1 : 0);
}

// Changes only the loaded surfaces, not the BSP records, so the file's flags return when the scene
// is read again.
void GScene::SetModelSurfaceFlags(const char* name, std::uint16_t bits, bool set) {
    const int model = FindModel(name);
    if (model < 0)
        return;
    for (GSceneSurface& s : m_Surfaces)
        if (s.model == model)
            s.flags = set ? static_cast<std::uint16_t>(s.flags | bits)
                          : static_cast<std::uint16_t>(s.flags & ~bits);
}

// Replaces the texture on every surface of the model. With transferLocks false the scene's locks
// are not moved, and the caller has to account for them.
void GScene::SetModelTexture(const char* name, GTextureHandle texture, bool transferLocks) {
    const int model = FindModel(name);
    if (model < 0)
        return;
    for (std::size_t i = 0; i < m_Surfaces.size(); ++i) {
        GSceneSurface& s = m_Surfaces[i];
        if (s.model != model)
            continue;
        if (transferLocks && m_LockCount > 0) {
            LockTexture(s.texture, false);
            LockTexture(texture, true);
        }
        s.texture = texture;
        // Keeps the stored name in step with the handle; with handle 0 or no name hook the old
        // name stays.
        if (RenderHooks().textures.name != nullptr && texture != 0)
            s.textureName = RenderHooks().textures.name(texture);
        OnSurfaceChanged(static_cast<int>(i));
    }
}

// Stops at the first callback that returns false and passes that on. The names handed out are the
// upper-cased ones, in sorted order.
bool GScene::ForEachModel(bool (*callback)(const char*, bool, void*), void* user) {
    Touch();
    for (std::size_t i = 0; i < m_ModelNames.size(); ++i)
        if (!callback(m_ModelNames[i].c_str(), m_ModelVisible[i] != 0, user))
            return false;
    return true;
}

void GScene::GetModelBounds(const char* name, GVector3& outMin, GVector3& outMax) {
    const int model = FindModel(name);
    // The box starts inside out so that the first vertex sets both corners; a model without faces
    // leaves it that way, with the minimum above the maximum.
    outMin = GVector3(2147483648.0f, 2147483648.0f, 2147483648.0f);
    outMax = GVector3(-2147483648.0f, -2147483648.0f, -2147483648.0f);
    for (const BspFace& f : m_Bsp.faces) {
        // A null or unknown name gives model -1, which filters nothing, so the result is then the
        // bounds of the whole scene.
        if (model >= 0 && m_Surfaces[f.surface].model != model)
            continue;
        for (int i = 0; i < f.count; ++i) {
            const GVector3& v = m_Bsp.vertices[m_Bsp.vertexList[f.first + i]];
            for (int k = 0; k < 3; ++k) {
                outMin[k] = std::min(outMin[k], v[k]);
                outMax[k] = std::max(outMax[k], v[k]);
            }
        }
    }
}

int GScene::GetModelCount() {
    Touch();
    return static_cast<int>(m_ModelNames.size());
}

const char* GScene::GetModelName(int index) {
    Touch();
    return index >= 0 && index < static_cast<int>(m_ModelNames.size()) ? m_ModelNames[index].c_str()
                                                                       : nullptr;
}

// Null returns to the set named after the scene. On a scene that is not loaded only the name is
// kept, and ReadScene picks it up later.
void GScene::SetLightMap(const char* setName) {
    const std::string name = setName != nullptr ? setName : GetName();
    if (IsEqualNoCase(name.c_str(), m_LMapName.c_str()))
        return;
    m_LMapName = name;
    if (!m_Loaded)
        return;
    // Saved before loading because LoadLightMapSet overwrites the handle, and the old set still
    // needs its lock released.
    const GTextureHandle old = m_LightMaps;
    LoadLightMapSet(m_LMapName);
    if (m_LockCount > 0) {
        LockTexture(old, false);
        LockTexture(m_LightMaps, true);
    }
    // The surfaces are told even when no new set was found, since they have then lost their light
    // maps.
    for (std::size_t i = 0; i < m_Surfaces.size(); ++i)
        OnSurfaceChanged(static_cast<int>(i));
}

// One dimension over its limit is enough: a limit of 256 asks for quarters, a limit of 512 does
// not.
bool GScene::SkyNeedsQuads() {
    // The unclamped face size against a positive device limit; 0 means no limit.
    const GSceneServices& services = SceneServices();
    if (!RenderHooks().device3D)
        return false;
    return (services.maxTextureWidth > 0 && 512 > services.maxTextureWidth) ||
           (services.maxTextureHeight > 0 && 512 > services.maxTextureHeight);
}

// Clears the face completely before loading, so a null name or a missing file leaves it empty
// rather than showing the old picture. Other face numbers are ignored.
void GScene::SetSkyFace(int face, const char* baseName) {
    if (face < 0 || face >= 6)
        return;
    m_SkySplit = SkyNeedsQuads();
    if (m_LockCount > 0)
        LockTexture(m_SkyTextures[face], false);
    // The quarters are the scene's own: they go with the face.
    for (int q = 0; q < 4; ++q) {
        // The quarters are stored in groups of six, one group per quarter: quarter 3 of face 2 is
        // at 2 + 6 * 3 = 20.
        GTextureHandle& quarter = m_SkyQuads[static_cast<std::size_t>(face + 6 * q)];
        if (quarter != 0 && SceneServices().destroy != nullptr)
            SceneServices().destroy(quarter);
        quarter = 0;
    }
    m_SkyTextures[face] = 0;
    m_SkyNames[face].clear();
    m_SkyMasks[face] = GSkyMask{};
    if (baseName == nullptr || baseName[0] == '\0')
        return;
    const std::string file = std::string(baseName) + ".bmp";
    if (gFileMgr == nullptr || !gFileMgr->Exists(file.c_str()))
        return;
    m_SkyNames[face] = baseName;
    m_SkyTextures[face] = LoadSceneTexture(baseName, RenderHooks().device3D ? 1 : 0, 2);
    if (m_SkySplit && m_SkyTextures[face] != 0 && SceneServices().makeQuarter != nullptr) {
        for (int q = 0; q < 4; ++q) {
            const std::string name = std::string(baseName) + "_SKYQUAD" + std::to_string(q);
            m_SkyQuads[static_cast<std::size_t>(face + 6 * q)] =
                SceneServices().makeQuarter(m_SkyTextures[face], q, name.c_str());
        }
    }
    // On a locked scene the new handles need their locks here, because Lock reaches the textures
    // only on its first call.
    if (m_LockCount > 0) {
        LockTexture(m_SkyTextures[face], true);
        for (int q = 0; q < 4; ++q)
            LockTexture(m_SkyQuads[static_cast<std::size_t>(face + 6 * q)], true);
    }
    LoadSkyMask(face, std::string(baseName) + "_mask");
}

void GScene::LoadSkyMask(int face, const std::string& name) {
    // The pick regions of the face: an 8-bit bitmap whose bytes name them (0 = none).
    Ventrix* engine = GetEngine();
    if (engine == nullptr || gFileMgr == nullptr || !gFileMgr->Exists((name + ".bmp").c_str()))
        return;
    GBitmap8* bitmap = engine->GetBitmap8(engine->LoadBitmap8(name.c_str(), true));
    if (bitmap == nullptr || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
        return;
    GSkyMask mask;
    mask.name = name;
    mask.width = bitmap->GetWidth();
    mask.height = bitmap->GetHeight();
    mask.pixels.resize(static_cast<std::size_t>(mask.width) * mask.height);
    const std::uint8_t* pixels = bitmap->GetPixels();
    // Copied row by row because the bitmap's rows may be padded while the mask's are packed. With
    // width 5 and stride 8, row 2 goes from byte 16 to byte 10.
    for (int y = 0; y < mask.height; ++y)
        std::memcpy(&mask.pixels[static_cast<std::size_t>(y) * mask.width],
                    pixels + static_cast<std::ptrdiff_t>(y) * bitmap->GetStride(),
                    static_cast<std::size_t>(mask.width));
    SetSkyMask(face, std::move(mask));
}

void GScene::SetSkyMask(int face, GSkyMask mask) {
    if (face < 0 || face >= 6)
        return;
    // The pixel count must match the size, so a 4 x 3 mask needs 12 bytes; otherwise the face gets
    // an empty mask.
    if (mask.width <= 0 || mask.height <= 0 ||
        mask.pixels.size() != static_cast<std::size_t>(mask.width) * mask.height)
        mask = GSkyMask{};
    m_SkyMasks[face] = std::move(mask);
}

// Goes through SetSkyFace so that locks are released and the quarters destroyed, not just the
// handles zeroed.
void GScene::ClearSky() {
    for (int i = 0; i < 6; ++i)
        SetSkyFace(i, nullptr);
}

} // namespace render
