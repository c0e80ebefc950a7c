/*
 * Registers makers for the laser and Langolier scene types; each call of a maker returns a new
 * scene.
 */
#include "app/world/puzzle_rooms.h"

#include "app/world/floor_click_scene.h"
#include "app/world/laser_scene.h"
#include "app/world/scene_types.h"
#include "app/world/sif_data.h"

void InstallPuzzleRooms() {
    RegisterSceneMaker(SifData::kSceneLaser, []() -> Scene* { return new LaserScene; });
    RegisterSceneMaker(SifData::kSceneLangolier, []() -> Scene* { return new LangolierScene; });
}
