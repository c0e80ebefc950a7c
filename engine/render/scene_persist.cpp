// A scene in a saved game holds what the game may change after loading it: the light-map set,
// which scene models show, and the textures given to models. The geometry comes from its files.
#include "engine/render/render_error.h"
#include "engine/render/scene.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace render {

namespace {

GTextureHandle LoadByName(const std::string& name) {
    if (SceneServices().loadWithFormat != nullptr)
        return SceneServices().loadWithFormat(name.c_str(), 1, 2);
    return RenderHooks().textures.load != nullptr ? RenderHooks().textures.load(name.c_str()) : 0;
}

// Text saves written before the pairs took their own scopes held each entry as "i-key" and
// "i-value" of the same group. Binary saves hold the same bytes in both forms, so only a text
// load whose pairs are not there reads the older names.
template <class V>
bool PersistScenePairs(GPersistState& s, const char* name,
                       std::vector<std::pair<std::string, V>>& pairs) {
    const bool ok = PersistPairSequence(s, name, pairs);
    if (ok || s.IsSaving() || !s.IsText())
        return ok;
    std::map<std::string, V> entries;
    if (!PersistMap(s, name, entries))
        return false;
    pairs.assign(entries.begin(), entries.end());
    return true;
}

} // namespace

bool GScene::Persist(GPersistState& s) {
    const bool loading = !s.IsSaving();
    bool ok = PersistStringOrEmpty(s, "m_LMapName", m_LMapName);
    ok = GResource::Persist(s) && ok;
    if (!loading)
        Touch(); // what is saved is read from the loaded scene

    // Sequences of {model name, visible} and {model name, texture name} pairs, in name order.
    std::vector<std::pair<std::string, bool>> visibility;
    std::vector<std::pair<std::string, std::string>> textures;
    if (!loading) {
        for (std::size_t m = 0; m < m_ModelNames.size(); ++m) {
            visibility.emplace_back(m_ModelNames[m], m_ModelVisible[m] != 0);
            // Only a model whose surfaces all share one texture can be given it back by name.
            const std::string* shared = nullptr;
            bool single = true;
            for (const GSceneSurface& surface : m_Surfaces) {
                if (surface.model != m)
                    continue;
                if (shared == nullptr)
                    shared = &surface.textureName;
                else
                    single = single && *shared == surface.textureName;
            }
            if (shared != nullptr && single && !shared->empty())
                textures.emplace_back(m_ModelNames[m], *shared);
        }
    }
    ok = PersistScenePairs(s, "modelVis", visibility) && ok;
    ok = PersistScenePairs(s, "modelTex", textures) && ok;
    if (!loading)
        return ok;

    // Applying the entries loads the scene; a scene whose files are gone keeps its defaults.
    try {
        for (const auto& [name, visible] : visibility)
            SetModelVisible(name.c_str(), visible);
        for (const auto& [name, textureName] : textures) {
            const int model = FindModel(name.c_str());
            if (model < 0)
                continue;
            const GTextureHandle texture = LoadByName(textureName);
            if (texture == 0)
                continue;
            SetModelTexture(name.c_str(), texture, false);
            for (GSceneSurface& surface : m_Surfaces)
                if (surface.model == model)
                    surface.textureName = textureName;
        }
    } catch (const GRenderFileError&) {
        return false;
    }
    if (SkyNeedsQuads() && RenderHooks().textures.lock != nullptr)
        for (int lock = 0; lock < m_LockCount; ++lock)
            for (GTextureHandle sky : m_SkyQuads)
                if (sky != 0)
                    RenderHooks().textures.lock(sky);
    return ok;
}

} // namespace render
