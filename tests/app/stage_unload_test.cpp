// Leaving a place, in the demo game run headless: what the place started stops, and what plays
// over every place goes on.
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/sound_services.h"
#include "tests/app/demo_run_fixture.h"

#include <string>
#include <vector>

namespace {

// A script that waits far longer than the test runs, in a program of its own that is in use
// as a loaded script file is.
int StartWaiting(VexilEngine& vexil, const char* name, ParentControl* layer) {
    const int program =
        vexil.CompileSnippet(name, "#code{export Wait$(){wait SetTimerMs(600000);}}");
    EXPECT_GE(program, 0) << name;
    if (program < 0)
        return -1;
    vexil.AddProgramUse(program);
    return vexil.StartFunction(program, "Wait$", nullptr, layer);
}

} // namespace

// A script of the place's own layer ends with the place, the game's background script runs on; the
// place's effects, ambience and dialogue fade out over 1250 ms of the sound clock, from the
// moment the place goes, while the music plays on at its own loudness.
TEST_F(DemoRoomRun, LeavingAPlaceEndsItsScriptsFadesItsSoundsAndKeepsTheMusic) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_NE(GoToTheStoreroom(*app, [&] { Frame(*game, 20); }), nullptr) << Boxes();
    SettleActions(*game);
    VexilEngine& vexil = *app->mVexilEngine;
    const int placeScript =
        StartWaiting(vexil, "PlaceWait", app->mLayerMgr->GetLayer(kLayerScene, false));
    ASSERT_NE(vexil.GetMachine(placeScript), nullptr);

    GSoundMgr& sounds = *game->m_SoundMgr;
    const struct {
        const char* what;
        int type;
    } played[] = {{"effect", kSoundSFX},
                  {"ambience", kSoundAmbient},
                  {"dialogue", kSoundDialogue},
                  {"music", kSoundMusic}};
    std::vector<int> ids;
    for (const auto& sound : played) {
        ids.push_back(sounds.PlaySound(sound.type, "hum.wav", 0.8f, true, 0, nullptr));
        ASSERT_NE(ids.back(), 0) << sound.what;
    }
    Frame(*game, 20);
    const float musicVolume = sounds.GetSoundVolume(ids[3]);

    int laserRoom = 0;
    ASSERT_TRUE(FindLocationByCode("lzr", laserRoom));
    app->mStageMgr->SetLocationTime(laserRoom, app->mStageMgr->GetTimeBlock(), false,
                                    GNotification());
    // The fade starts as the place goes: the effect stops counting as playing.
    int frames = 0;
    for (; frames < 500 && sounds.IsPlaying(ids[0]); ++frames)
        Frame(*game, 20);
    ASSERT_LT(frames, 500) << "the place never went";
    auto state = [&] {
        std::string text;
        for (std::size_t k = 0; k < ids.size(); ++k)
            text += std::string(played[k].what) + ":" +
                    (sounds.IsPlaying(ids[k])  ? "playing"
                     : sounds.HasSound(ids[k]) ? "fading"
                                               : "gone") +
                    " ";
        return text;
    };
    for (int ms = 0; ms < 1100; ms += 20)
        Frame(*game, 20);
    EXPECT_EQ(state(), "effect:fading ambience:fading dialogue:fading music:playing ")
        << "1100 ms into the fade";
    for (int ms = 1100; ms < 1400; ms += 20)
        Frame(*game, 20);
    EXPECT_EQ(state(), "effect:gone ambience:gone dialogue:gone music:playing ")
        << "1400 ms after the place went";
    EXPECT_EQ(sounds.GetSoundVolume(ids[3]), musicVolume) << "the music keeps its loudness";

    for (int i = 0; i < 500 && app->mStageMgr->GetLocation() != laserRoom; ++i)
        Frame(*game, 20);
    ASSERT_EQ(app->mStageMgr->GetLocation(), laserRoom) << Boxes();
    EXPECT_EQ(vexil.FindProgram("PlaceWait"), -1) << "the place's script ended with it";
    // The start-up script's background function knocks on over every place.
    int knocks = 0;
    ASSERT_TRUE(GameVarTable::Lookup("CrateKnocks", knocks));
    const int counted = app->mFlagMgr->GetIntVariable(knocks);
    for (int i = 0; i < 60; ++i)
        Frame(*game, 20);
    EXPECT_GT(app->mFlagMgr->GetIntVariable(knocks), counted) << "the background script runs on";
    app->mStageMgr->Shutdown();
}
