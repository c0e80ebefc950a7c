/*
 * Makes a new scene for a scene type, falling back to the plain Scene for types not listed.
 */
#include "app/world/scene_types.h"

#include "app/world/floor_click_scene.h"
#include "app/world/laser_scene.h"
#include "app/world/sif_data.h"

Scene* MakeSceneOfType(int sceneType) {
    switch (sceneType) {
    case SifData::kSceneLaser:
        return new LaserScene;
    case SifData::kSceneLangolier:
        return new LangolierScene;
    default:
        return new Scene;
    }
}
