// The music switch the player set in the settings holds from the first sound the game plays:
// switched off before the start, the title's theme stays quiet; switched on again, it plays. The
// theme's notes go on by turns for as long as the title is up.
#include "app/screens/title_layer.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/storage/registry.h"
#include "tests/app/demo_run_fixture.h"

#include <string>

namespace {

class MusicSwitchRun : public DemoRoomRun {
protected:
    // The game started with one line more in the settings' [Sound] section.
    GameEngine* StartWithSound(const std::string& line) {
        mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + mGame.Path() + "\r\n[Sound]\r\n" +
                                   line + "\r\n");
        return Start("-window");
    }

    // Frames on the title until its theme sounds, 12 s at most; whether it did.
    bool ThemeSounds(GameEngine& game) {
        for (int i = 0; i < 600; ++i) {
            Frame(game, 20);
            if (game.m_SoundMgr->FindSoundByName("theme_low.wav") != 0 ||
                game.m_SoundMgr->FindSoundByName("theme_high.wav") != 0)
                return true;
        }
        return false;
    }

    // The theme's notes started during the given frames of 20 ms: each start is a new sound.
    int NotesStarted(GameEngine& game, int frames) {
        int started = 0;
        int low = 0;
        int high = 0;
        for (int i = 0; i < frames; ++i) {
            Frame(game, 20);
            const int nowLow = game.m_SoundMgr->FindSoundByName("theme_low.wav");
            const int nowHigh = game.m_SoundMgr->FindSoundByName("theme_high.wav");
            started += (nowLow != 0 && nowLow != low) + (nowHigh != 0 && nowHigh != high);
            low = nowLow;
            high = nowHigh;
        }
        return started;
    }
};

// The theme's track runs on in silence, its notes not played.
TEST_F(MusicSwitchRun, MusicSwitchedOffInTheSettingsKeepsTheTitleQuiet) {
    GameEngine* game = StartWithSound("Music Sound Enabled = 0");
    ASSERT_NE(game, nullptr) << Boxes();
    EXPECT_FALSE(ThemeSounds(*game));
    EXPECT_NE(GetSoundTrackMgr()->FindRunningTrack(TitleLayer::kTheme), nullptr);
}

TEST_F(MusicSwitchRun, MusicSwitchedOffInTheUserHiveKeepsTheTitleQuiet) {
    mSettings.Write("config/tq5/user.hive",
                    "TQ5 settings hive 1\n\n[" + std::string(Registry::kKeyRoot) +
                        "\\Sound]\n\"Music Sound Enabled\"=dword:00000000\n");
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr) << Boxes();
    EXPECT_FALSE(game->GetRegistry()->GetSoundEnabled(Registry::kSoundMusic));
    EXPECT_FALSE(ThemeSounds(*game));
}

TEST_F(MusicSwitchRun, TheTitleThemePlaysWithMusicOn) {
    GameEngine* game = StartWithSound("Music Sound Enabled = 1");
    ASSERT_NE(game, nullptr) << Boxes();
    EXPECT_TRUE(ThemeSounds(*game));
}

// A note without a repeat count would play once and leave the track, which then waited on in
// silence after the first low and high note.
TEST_F(MusicSwitchRun, TheTitleThemeGoesOnAlternatingItsNotes) {
    GameEngine* game = StartWithSound("Music Sound Enabled = 1");
    ASSERT_NE(game, nullptr) << Boxes();
    ASSERT_TRUE(ThemeSounds(*game));
    // Twenty seconds of title: many more notes than the first two.
    EXPECT_GE(NotesStarted(*game, 1000), 6);
}

// The notes the switch refused stay in the track, so the theme comes back when the player
// switches music on.
TEST_F(MusicSwitchRun, MusicSwitchedOnAgainBringsTheTitleThemeBack) {
    GameEngine* game = StartWithSound("Music Sound Enabled = 0");
    ASSERT_NE(game, nullptr) << Boxes();
    EXPECT_FALSE(ThemeSounds(*game));
    game->m_SoundMgr->SetTypeEnabled(4, true); // the sound options' Music switch
    EXPECT_TRUE(ThemeSounds(*game));
}

} // namespace
