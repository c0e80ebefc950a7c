// Swapping the geometry a scene stands in (a script's SetScene): the objects and the
// description stay, only the BSP scene behind them changes.
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/viewport.h"
#include "engine/core/ventrix.h"
#include "engine/render/scene_ops.h"

void Scene::SwapSceneModel(std::uint32_t sceneHandle, bool preloadTextures) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mpSceneData == nullptr || sceneHandle == 0 ||
        sceneHandle == mpSceneData->mCurScene)
        return;
    // Loading the new geometry may take long: the game's clock must not jump over it.
    engine->FreezeTime();
    render::LockScene(*engine, sceneHandle);
    if (mpSceneData->mCurScene != 0)
        render::UnlockScene(*engine, mpSceneData->mCurScene);
    mpSceneData->mCurScene = sceneHandle;
    InvalidateBoundaryBox();
    if (mpViewport != nullptr)
        mpViewport->SetScene(sceneHandle, false, preloadTextures);
    engine->ThawTime();
}
