/*
 * Forwards visibility queries and changes to the engine's render functions, fetching the engine
 * anew on each call, so no engine pointer is kept between calls.
 */
#include "app/world/camera/model_visibility.h"

#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"

// False can also mean there is no engine, not just a hidden model.
bool GameModelVisibility::IsModelVisible(std::uint32_t model) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && render::IsModelVisible(*engine, model);
}

void GameModelVisibility::SetModelVisible(std::uint32_t model, bool visible) {
    if (Ventrix* engine = GetEngine())
        render::SetModelVisible(*engine, model, visible);
}

// Scene 0 reads as not visible, without asking the engine.
bool GameModelVisibility::IsSceneModelVisible(std::uint32_t scene, const std::string& model) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && scene != 0 &&
           render::IsSceneModelVisible(*engine, scene, model.c_str());
}

void GameModelVisibility::SetSceneModelVisible(std::uint32_t scene, const std::string& model,
                                               bool visible) {
    // With no engine or scene 0 the change is dropped, and the caller is not told.
    if (Ventrix* engine = GetEngine(); engine != nullptr && scene != 0)
        render::SetSceneModelVisible(*engine, scene, model.c_str(), visible);
}
