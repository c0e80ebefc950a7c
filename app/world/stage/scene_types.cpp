/*
 * Looks up the maker registered for a scene type and calls it, falling back to a plain Scene when
 * the type has none.
 */
#include "app/world/stage/scene_types.h"

#include "app/world/stage/scene.h"

#include <map>

namespace {
std::map<int, SceneMaker>& Makers() {
    // Built on the first call, so a maker can register during another file's static
    // initialization.
    static std::map<int, SceneMaker> makers;
    return makers;
}
} // namespace

void RegisterSceneMaker(int sceneType, SceneMaker maker) {
    if (maker != nullptr)
        Makers()[sceneType] = maker;
    else
        Makers().erase(sceneType);
}

Scene* MakeSceneOfType(int sceneType) {
    const auto found = Makers().find(sceneType);
    return found != Makers().end() ? found->second() : new Scene;
}
