// The files the game asks for by name while it plays are in the demo's archive: a name that is
// missing falls back silently (a placeholder button, the plain pointer, a default sound), so only
// looking each one up shows the gap.
#include "app/actors/character_info.h"
#include "app/actors/character_table.h"
#include "app/actors/footsteps.h"
#include "engine/core/random.h"
#include "tests/app/demo_run_fixture.h"

#include <set>
#include <string>
#include <vector>

namespace {

bool InArchive(const std::string& file) {
    return gFileMgr != nullptr && gFileMgr->Exists(file.c_str());
}

} // namespace

TEST_F(DemoRoomRun, EveryCursorTheGameNamesIsInTheArchive) {
    ASSERT_NE(Start("-window"), nullptr);
    const VerbTable& verbs = VerbTable::Get();
    // The cursors the game itself names: the pointer, the wait, over nouns (two to alternate
    // between) and sliders, and while a cut of the story plays; then each verb's own.
    std::set<std::string> cursors = {"c_point", "c_wait", "c_zoom", "c_zoom_2", "c_playaction"};
    for (int verb = 0; verb < VerbTable::kCount; ++verb)
        if (!verbs.GetCursorName(verb).empty())
            cursors.insert(verbs.GetCursorName(verb));
    for (const std::string& cursor : cursors) {
        EXPECT_TRUE(InArchive(cursor + ".cur")) << cursor;
        EXPECT_TRUE(InArchive(cursor + ".bmp")) << cursor;
    }
}

TEST_F(DemoRoomRun, EveryVerbButtonHasItsArtAtRestAndPressedInTheArchive) {
    ASSERT_NE(Start("-window"), nullptr);
    const VerbTable& verbs = VerbTable::Get();
    std::set<std::string> sprites;
    for (int verb = 0; verb < VerbTable::kCount; ++verb)
        if (verbs.HasButton(verb))
            for (const std::string* sprite :
                 {&verbs.GetUpSprite(verb), &verbs.GetDownSprite(verb), &verbs.GetHoverSprite(verb),
                  &verbs.GetDisableSprite(verb)})
                sprites.insert(*sprite);
    for (const std::string& sprite : sprites)
        EXPECT_TRUE(InArchive(sprite + ".bmp")) << sprite;
}

TEST_F(DemoRoomRun, EveryCharactersStepOnEachFloorTypeSoundsItsOwnFootstep) {
    ASSERT_NE(Start("-window"), nullptr);
    StageMgr& stages = *GetApp()->mStageMgr;
    const FloorData& floors = stages.GetFloorData();
    // The floor models of the demo's places: the boards and the flagstones set into them.
    const std::vector<std::string> floorModels = {"FLOOR", "FLAGS"};
    for (const auto& character : stages.GetCharacterTable().GetCharacters()) {
        std::set<std::string> heard;
        for (const std::string& floor : floorModels) {
            for (const int draw : {0, GRandom::kMax}) {
                const std::string sound = floors.GetSound(character->mShoeType, floor, false, draw);
                EXPECT_NE(sound, FloorSoundTable::kDefaultSound)
                    << character->mModelName << " on " << floor;
                EXPECT_TRUE(InArchive(sound + ".wav"))
                    << character->mModelName << " on " << floor << ": " << sound;
                heard.insert(sound);
            }
        }
        EXPECT_GE(heard.size(), floorModels.size()) << character->mModelName;
    }
}
