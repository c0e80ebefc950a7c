/*
 * Registers a maker for each of the two puzzle scene types; each maker returns a new scene from
 * its default constructor.
 */
#include "app/world/demo/puzzle_rooms.h"

#include "app/world/demo/floor_click_scene.h"
#include "app/world/demo/laser_scene.h"
#include "app/world/stage/scene_types.h"
#include "app/world/stage/sif_data.h"

void InstallPuzzleRooms() {
    RegisterSceneMaker(SifData::kSceneLaser, []() -> Scene* { return new LaserScene; });
    RegisterSceneMaker(SifData::kSceneLangolier, []() -> Scene* { return new LangolierScene; });
}
