// The demo's first room, run headless from the demo's own CORE archive on the virtual clock:
// the animation plays to its end and the chime to its completion, both notified; the room's
// state survives the quick save and load of the engine's save games; the "Rasterizer" choice
// decides whether models draw through the 3D device. A new game enters the cellar as a stage
// built from its scene files, where a pick at the crate names it.
#include "app/actions/action_mgr.h"
#include "app/actions/case_table.h"
#include "app/actions/conversation.h"
#include "app/actions/dialogue_mgr.h"
#include "app/actions/locations.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/nvc_action.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/model_walk_figure.h"
#include "app/actors/time_blocks.h"
#include "app/anim/anim_base.h"
#include "app/anim/anim_gas_prop.h"
#include "app/anim/anim_world.h"
#include "app/anim/animator.h"
#include "app/anim/autoscript.h"
#include "app/anim/game_model.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/death_layer.h"
#include "app/screens/game_layer.h"
#include "app/screens/inventory_layer.h"
#include "app/screens/movie_layer.h"
#include "app/screens/pause_button.h"
#include "app/screens/screen_services.h"
#include "app/screens/time_block_layer.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/button.h"
#include "app/ui/cursor.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/cycler_control.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/movie_control.h"
#include "app/world/base/game_enums.h"
#include "app/world/base/game_texts.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/camera_controller.h"
#include "app/world/camera/camera_scene.h"
#include "app/world/demo/demo_room.h"
#include "app/world/game/app.h"
#include "app/world/game/game_anim_world.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/inset_widgets.h"
#include "app/world/stage/plate.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_walk_world.h"
#include "app/world/stage/sprite_viewport.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/triggers.h"
#include "app/world/stage/viewport.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "app/world/story/score_mgr.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/report_host.h"
#include "engine/core/report_stream.h"
#include "engine/core/string_utils.h"
#include "engine/core/win_main.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "engine/display/font.h"
#include "engine/display/image_reader.h"
#include "engine/display/movie.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/surface.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_hooks.h"
#include "engine/render/scene.h"
#include "engine/render/scene_ops.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/triangle_raster.h"
#include "engine/render/texture.h"
#include "engine/render/texture_ops.h"
#include "engine/render/texture_table.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/static_config.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/os/message_queue.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "tests/app/demo_run_fixture.h"
#include "tests/app/png_rows.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tools/wave_writer/wave_writer.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The running game names its models through the engine's creator list: the default and id 0
// make GameModels, an id nobody entered the engine's plain model.
TEST_F(DemoRoomRun, TheGameCreatesEveryModelItNamesAsAGameModel) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    const struct {
        const char* name;
        int creator;
        bool gameModel;
    } cases[] = {{"by_default", -1, true}, {"by_game", 0, true}, {"by_nobody", 7, false}};
    for (const auto& c : cases) {
        auto* model = dynamic_cast<render::GModel*>(
            game->m_Models.Get(game->LoadModel(c.name, c.creator, false)));
        ASSERT_NE(model, nullptr) << c.name;
        EXPECT_EQ(dynamic_cast<GameModel*>(model) != nullptr, c.gameModel) << c.name;
        EXPECT_EQ(model->m_CreatorArg, c.gameModel ? 0 : -1) << c.name;
    }
    // Named twice, a model is the same one.
    EXPECT_EQ(game->LoadModel("BY_GAME", -1, false), game->LoadModel("by_game", 0, false));
}

TEST_F(DemoRoomRun, TheIntroMoviePlaysItsSubtitlesWhileAStageIsLoaded) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    struct Waiter : GNotifyTarget {
        void Notify(int code) override { codes.push_back(code); }
        std::vector<int> codes;
    } waiter;
    GNotification wait(&waiter, 8);
    app->mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 1);
    auto* layer = dynamic_cast<MovieLayer*>(app->mLayerMgr->GetLayer(kLayerMovie, false));
    ASSERT_NE(layer, nullptr);
    if (layer->GetMovie() == nullptr)
        GTEST_SKIP() << "the demo was built without its movie (no ffmpeg)";
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerMovie));
    ASSERT_NE(layer->mSubtitles, 0u);
    EXPECT_TRUE(layer->mAddedControls);
    EXPECT_TRUE(layer->HasChild(GetCaptionMgr()));
    EXPECT_FALSE(render::IsAnimationStopped(*game, layer->mSubtitles));
    EXPECT_TRUE(app->mGameState->IsPlayingMovie());
    // Caption events follow the movie's clock while it plays.
    for (int i = 0; i < 10; ++i)
        Frame(*game, 50);
    int position = -1;
    EXPECT_TRUE(GetAnimWorld().GetMoviePosition(position));
    EXPECT_GT(position, 0);
    for (int i = 0; i < 200 && waiter.codes.empty(); ++i)
        Frame(*game, 50);
    EXPECT_EQ(waiter.codes, std::vector<int>{8});
    EXPECT_FALSE(app->mLayerMgr->IsLayerOnTop(kLayerMovie));
    EXPECT_FALSE(layer->HasChild(GetCaptionMgr()));
    EXPECT_FALSE(app->mGameState->IsPlayingMovie());
    app->mStageMgr->Shutdown();
}

// The music box's films, the full-screen one and the one played in its frame, fill the whole
// screen: no black bars round a quarter-sized picture.
TEST_F(DemoRoomRun, TheDemosFilmsFillTheWholeScreen) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    for (const int fullScreen : {1, 0}) {
        SCOPED_TRACE(fullScreen ? "PlayFullScreenMovie" : "PlayMovie");
        GNotification none;
        app->mGenerics->PlayMovie(0, &none, "intro.avi", fullScreen, 1);
        auto* layer = dynamic_cast<MovieLayer*>(app->mLayerMgr->GetLayer(kLayerMovie, false));
        ASSERT_NE(layer, nullptr);
        if (layer->GetMovie() == nullptr)
            GTEST_SKIP() << "the demo was built without its movie (no ffmpeg)";
        Frame(*game, 20);
        EXPECT_EQ(layer->GetRect(), GetScreenRect());
        EXPECT_EQ(layer->GetMovie()->GetRect(), GetScreenRect());
        EXPECT_TRUE(layer->GetBars().empty());
        app->mLayerMgr->CloseLayer(kLayerMovie);
        Frame(*game, 20);
    }
    app->mStageMgr->Shutdown();
}

// The desk's film played to its end leaves its last frame on its screen, and a quick save, which
// draws the whole screen again, keeps it there: the film's screen does not go dark.
TEST_F(DemoRoomRun, TheDesksFilmKeepsItsLastFrameOnItsScreenThroughAQuickSave) {
    GameEngine* game = nullptr;
    ASSERT_NE(StartInPlace("wid", "212p", game), nullptr) << Boxes();
    for (int i = 0; i < 100 && GetCurrentInset() == nullptr; ++i)
        Frame(*game, 20);
    Inset* desk = GetCurrentInset();
    ASSERT_NE(desk, nullptr);
    ASSERT_NE(desk->GetWidgets(), nullptr);
    MovieControl* film = desk->GetWidgets()->FindFilm(0);
    ASSERT_NE(film, nullptr);
    if (film->GetMovie() == nullptr)
        GTEST_SKIP() << "the demo was built without its movie (no ffmpeg)";
    const GRect screen = film->GetRect();
    // The film's pale blue cells on the screen's picture.
    const auto cells = [&] {
        const std::uint32_t shown = GetDisplayState().mScreenSprite;
        int count = 0;
        for (int y = screen.top; y < screen.bottom; y += 2)
            for (int x = screen.left; x < screen.right; x += 2) {
                const std::uint32_t p = game->GetSpritePixel(shown, x, y);
                // 0x00BBGGRR.
                const int r = static_cast<int>(p & 0xFF), b = static_cast<int>(p >> 16 & 0xFF);
                count += b > 0xC0 && b > r + 0x20;
            }
        return count;
    };
    for (int i = 0; i < 20; ++i)
        Frame(*game, 20);
    ASSERT_EQ(cells(), 0) << "the film's screen shows cells before it plays";
    Click(*game, GPoint((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2));
    for (int i = 0; i < 10 && !film->IsPlaying(); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(film->IsPlaying());
    for (int i = 0; i < 400 && film->IsPlaying(); ++i)
        Frame(*game, 20);
    ASSERT_FALSE(film->IsPlaying()) << "the film never ended";
    Frame(*game, 20);
    ASSERT_GT(cells(), 0) << "the ended film left no frame";
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    for (int i = 0; i < 10; ++i)
        Frame(*game, 20);
    EXPECT_GT(cells(), 0) << "the film's screen went dark after the save";
    GetApp()->mStageMgr->Shutdown();
}

TEST_F(DemoRoomRun, PlaysToTheEndAndComesBackFromASave) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    DemoRoom* room = game->GetRoom();
    ASSERT_NE(room, nullptr);

    // Everything came out of the archive the build made.
    ASSERT_NE(room->GetScene(), nullptr);
    EXPECT_TRUE(room->GetScene()->HasModel("FLOOR"));
    EXPECT_EQ(room->GetScene()->GetSkyName(render::GScene::kUp), "sky_up");
    ASSERT_NE(render::GetModel(*game, room->GetModel()), nullptr);
    EXPECT_EQ(render::GetMeshCount(*game, room->GetModel()), 1);
    int frames = 0;
    render::GetAnimationFrame(*game, room->GetAnimation(), &frames);
    EXPECT_EQ(frames, 48);
    EXPECT_NE(room->GetSound(), 0);

    // The camera orbits with the game time.
    const float angle = room->GetCamera().GetHorizAngle();
    Frame(*game, 500);
    EXPECT_NEAR(room->GetCamera().GetHorizAngle() - angle, 500 * DemoRoom::kOrbitRadiansPerMs,
                1e-4f);

    for (int i = 0; i < 400 && !(room->HasAnimationEnded() && room->HasSoundEnded()); ++i)
        Frame(*game, 20);
    EXPECT_TRUE(room->HasAnimationEnded());
    EXPECT_TRUE(room->HasSoundEnded());
    EXPECT_EQ(room->GetAnimationFrame(), frames - 1);
    EXPECT_TRUE(render::IsAnimationStopped(*game, room->GetAnimation()));
    EXPECT_FALSE(room->IsSoundPlaying());

    // Saved (the engine's own save game), moved on and disturbed, then loaded: everything is
    // where it was.
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    EXPECT_EQ(plat::NativePath(game->QuickSavePath()), mGame / "quicksave.tq5");
    EXPECT_TRUE(IsSaveFile(game->QuickSavePath()));
    const float savedAngle = room->GetCamera().GetHorizAngle();
    Frame(*game, 3000);
    render::SkipAnimationTo(*game, room->GetAnimation(), 10, 0);
    EXPECT_GT(std::fabs(room->GetCamera().GetHorizAngle() - savedAngle), 0.1f);
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    EXPECT_TRUE(game->GetSaveJournal().mSuccess);
    EXPECT_NEAR(room->GetCamera().GetHorizAngle(), savedAngle, 1e-4f);
    EXPECT_EQ(room->GetAnimationFrame(), frames - 1);
    EXPECT_TRUE(room->HasAnimationEnded());
    EXPECT_TRUE(room->HasSoundEnded());
    EXPECT_FALSE(room->IsSoundPlaying());
    // The orbit goes on from the loaded place.
    Frame(*game, 100);
    EXPECT_NEAR(room->GetCamera().GetHorizAngle() - savedAngle, 100 * DemoRoom::kOrbitRadiansPerMs,
                1e-4f);
}

TEST_F(DemoRoomRun, ASaveTakenMidwayGoesOnWithTheAnimationAndTheChime) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    DemoRoom* room = game->GetRoom();
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 10; ++i)
        Frame(*game, 67);
    const int frame = room->GetAnimationFrame();
    ASSERT_GT(frame, 0);
    ASSERT_TRUE(room->IsSoundPlaying());
    const int chime = room->GetSound();
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    // How long the chime sounds on after the save, in 20 ms frames, unbroken.
    int left = 0;
    for (; left < 200 && !room->HasSoundEnded(); ++left)
        Frame(*game, 20);
    ASSERT_TRUE(room->HasSoundEnded());
    for (int i = 0; i < 200 && !room->HasAnimationEnded(); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    EXPECT_EQ(room->GetAnimationFrame(), frame);
    EXPECT_FALSE(render::IsAnimationStopped(*game, room->GetAnimation()));
    EXPECT_FALSE(room->HasAnimationEnded());
    // The chime the save heard goes on, under its own id, and ends when it ended unbroken:
    // it is not played from its start again.
    EXPECT_TRUE(room->IsSoundPlaying());
    EXPECT_EQ(room->GetSound(), chime);
    int after = 0;
    for (; after < 200 && !room->HasSoundEnded(); ++after)
        Frame(*game, 20);
    EXPECT_TRUE(room->HasSoundEnded());
    EXPECT_LE(std::abs(after - left), 1)
        << after << " frames after the load, " << left << " after the save";
    for (int i = 0; i < 400 && !room->HasAnimationEnded(); ++i)
        Frame(*game, 20);
    EXPECT_TRUE(room->HasAnimationEnded());
}

// The player's camera: a number key glides to a named angle of the room, the orbit stops there,
// and a save and a load keep the view.
TEST_F(DemoRoomRun, NumberKeysGlideToTheRoomsNamedAngles) {
    GameEngine* game = StartGliding();
    ASSERT_NE(game, nullptr);
    Camera* camera = game->GetApp()->mCamera;
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->IsGlideEnabled());
    const CameraAngle* door = game->GetApp()->mCameraAngleMgr->GetAngle("a_door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(game->GetApp()->mCameraAngleMgr->GetCount(), 5u);
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    // From another named angle (a glide from the orbit's distance would take hundreds of steps).
    game->GetApp()->mCameraAngleMgr->CutToCameraAngle("c_crate", false, false);

    game->OnKeyDown('1', 0);
    ASSERT_EQ(camera->GetControllerCount(), 2u);
    const float steps = static_cast<GlideController*>(camera->GetTopController())->GetSteps();
    int frames = 0;
    while (camera->GetControllerCount() > 1 && frames < 400) {
        Frame(*game, 20);
        ++frames;
    }
    EXPECT_LE(frames, static_cast<int>(std::ceil(steps)) + 2);
    EXPECT_TRUE(camera->GetAppliedAngle().IsEqual(*door));
    const GVector3 eye = render::GetCameraEyePos(*game);
    EXPECT_TRUE(eye.IsNearlyEqual(door->GetCameraPosition()));
    // The orbit no longer moves the view.
    Frame(*game, 500);
    EXPECT_EQ(render::GetCameraEyePos(*game), eye);

    ASSERT_TRUE(game->QuickSave()) << Boxes();
    game->GetApp()->mCameraAngleMgr->CutToCameraAngle("c_crate", false, false);
    Frame(*game, 20);
    EXPECT_FALSE(render::GetCameraEyePos(*game).IsNearlyEqual(eye));
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    Frame(*game, 20);
    EXPECT_TRUE(render::GetCameraEyePos(*game).IsNearlyEqual(eye));
    EXPECT_TRUE(camera->GetAngle().GetCameraPosition().IsNearlyEqual(eye));
}

// The demo started with the camera's glide on: its camera, its angle table and the door's
// angle; the game is null when it or its camera did not start.
struct GlidingRoom {
    GameEngine* game = nullptr;
    Camera* camera = nullptr;
    CameraAngleMgr* angles = nullptr;
    CameraAngle door;
};

GlidingRoom GlidingRoomOf(GameEngine* game) {
    GlidingRoom room;
    if (game == nullptr || game->GetApp()->mCamera == nullptr)
        return room;
    room.game = game;
    room.camera = game->GetApp()->mCamera;
    room.angles = game->GetApp()->mCameraAngleMgr;
    room.door = *room.angles->GetAngle("a_door");
    return room;
}

// A save taken in the middle of a glide, in either form, brings back the view, the angle table
// and the controller stack; the glide then goes on to its angle and leaves.
TEST_F(DemoRoomRun, ASaveMidGlideKeepsTheViewTheAnglesAndTheControllers) {
    const auto [game, camera, angles, door] = GlidingRoomOf(StartGliding());
    ASSERT_NE(game, nullptr);
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        angles->CutToCameraAngle("c_crate", false, false);
        Frame(*game, 20);
        camera->SetDefaultDialogueAngle("c_crate");
        game->OnKeyDown('1', 0);
        Frame(*game, 20);
        Frame(*game, 20);
        ASSERT_EQ(camera->GetControllerCount(), 2u);
        const auto* glide = static_cast<GlideController*>(camera->GetTopController());
        const CameraAngle current = glide->GetCurrent();
        const float steps = glide->GetSteps();
        const GVector3 eye = render::GetCameraEyePos(*game);
        ASSERT_FALSE(eye.IsNearlyEqual(door.GetCameraPosition()));
        const std::string file = mGame / (binary ? "glide.bin" : "glide.txt");
        ASSERT_TRUE(game->SaveGame(file, "glide", binary, 0)) << Boxes();

        // Everything disturbed: the glide ended, another view, another table.
        for (int i = 0; i < 400 && camera->GetControllerCount() > 1; ++i)
            Frame(*game, 20);
        angles->CutToCameraAngle("c_crate", false, false);
        angles->AddAngle("a_door", CameraAngleSpec(1.0f, 0.2f, GVector3(5, 5, 5), 3.0f, 0, 1));
        angles->AddAngle("z_extra", CameraAngleSpec(0, 0, GVector3(0, 0, 0), 1.0f, 0, 1));
        camera->SetDefaultDialogueAngle("z_extra");
        Frame(*game, 20);

        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        EXPECT_TRUE(game->GetSaveJournal().mSuccess);
        EXPECT_EQ(angles->GetCount(), 5u);
        EXPECT_EQ(angles->GetAngle("z_extra"), nullptr);
        ASSERT_NE(angles->GetAngle("a_door"), nullptr);
        EXPECT_TRUE(angles->GetAngle("a_door")->IsEqual(door));
        EXPECT_EQ(camera->GetDefaultDialogueAngle(), angles->GetAngle("c_crate"));
        EXPECT_TRUE(render::GetCameraEyePos(*game).IsNearlyEqual(eye));
        EXPECT_TRUE(camera->GetAngle().GetCameraPosition().IsNearlyEqual(eye));
        ASSERT_EQ(camera->GetControllerCount(), 2u);
        EXPECT_NE(dynamic_cast<UserSceneController*>(camera->GetController(0)), nullptr);
        const auto* loaded = dynamic_cast<GlideController*>(camera->GetTopController());
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->GetCurrent().IsEqual(current));
        EXPECT_TRUE(loaded->GetTarget().IsEqual(door));
        EXPECT_EQ(loaded->GetSteps(), steps);
        EXPECT_FALSE(loaded->IsDone());

        int frames = 0;
        while (camera->GetControllerCount() > 1 && frames < 400) {
            Frame(*game, 20);
            ++frames;
        }
        EXPECT_LE(frames, static_cast<int>(std::ceil(steps)));
        EXPECT_TRUE(camera->GetAppliedAngle().IsEqual(door));
        EXPECT_TRUE(render::GetCameraEyePos(*game).IsNearlyEqual(door.GetCameraPosition()));
    }
}

// The views of a save name their camera types; a text save written before they did (the angle
// table at version 1 and the glide at 2 with the types as numbers, the camera at 6 with each
// boundary flag beside its model) still loads in the middle of its glide.
TEST_F(DemoRoomRun, AnOlderSaveMidGlideWithTheTypesAsNumbersStillLoads) {
    const auto [game, camera, angles, door] = GlidingRoomOf(StartGliding());
    ASSERT_NE(game, nullptr);
    angles->CutToCameraAngle("c_crate", false, false);
    Frame(*game, 20);
    game->OnKeyDown('1', 0);
    Frame(*game, 20);
    Frame(*game, 20);
    ASSERT_EQ(camera->GetControllerCount(), 2u);
    const CameraAngle current =
        static_cast<GlideController*>(camera->GetTopController())->GetCurrent();
    const std::string file = mGame / "glide.txt";
    ASSERT_TRUE(game->SaveGame(file, "glide", false, 0)) << Boxes();
    std::string text = ReadBytes(file);
    // `older` is the save with every type's name replaced by its number.
    const char* const types[] = {"Unknown", "Inspect", "Room", "Cinematic", "Dialogue"};
    std::string older;
    int named = 0;
    std::size_t last = 0;
    for (std::size_t at = text.find("mType"); at != std::string::npos;
         at = text.find("mType", at + 5)) {
        std::size_t value = at + 5;
        while (value < text.size() && (text[value] == ' ' || text[value] == '='))
            ++value;
        for (int type = 0; type < 5; ++type) {
            const std::string name = types[type];
            const std::size_t end = value + name.size();
            if (text.compare(value, name.size(), name) != 0 || end >= text.size() ||
                std::isalnum(static_cast<unsigned char>(text[end])))
                continue;
            older += text.substr(last, value - last) + std::to_string(type - 1);
            last = end;
            ++named;
        }
    }
    older += text.substr(last);
    EXPECT_GT(named, 0) << "the types are saved by name";

    // The same save as the program wrote it before.
    const auto step = [&](const std::string& cls, int from) {
        const std::string was = "[Class:" + cls + "]\r\n@ Version = " + std::to_string(from);
        const std::size_t at = older.find(was);
        ASSERT_NE(at, std::string::npos) << cls;
        older.replace(at, was.size(),
                      "[Class:" + cls + "]\r\n@ Version = " + std::to_string(from - 1));
    };
    step("CameraAngleMgr", 2);
    step("GlideController", 3);
    step("Camera", 7);
    const std::string olderFile = mGame.Write("older.txt", older);

    for (int i = 0; i < 400 && camera->GetControllerCount() > 1; ++i)
        Frame(*game, 20);
    angles->AddAngle("a_door",
                     CameraAngleSpec(1.0f, 0.2f, GVector3(5, 5, 5), 3.0f, 0, kCameraCinematic));
    ASSERT_TRUE(game->LoadGame(olderFile)) << Boxes();
    EXPECT_TRUE(game->GetSaveJournal().mSuccess);
    ASSERT_NE(angles->GetAngle("a_door"), nullptr);
    EXPECT_TRUE(angles->GetAngle("a_door")->IsEqual(door));
    EXPECT_EQ(angles->GetAngle("a_door")->mType, door.mType);
    ASSERT_EQ(camera->GetControllerCount(), 2u);
    const auto* loaded = dynamic_cast<GlideController*>(camera->GetTopController());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->GetCurrent().IsEqual(current));
    EXPECT_EQ(loaded->GetCurrent().mType, current.mType);
    EXPECT_EQ(loaded->GetTarget().mType, door.mType);
}

// A restart builds the display again under the running room: the engine camera the temporary
// save names is the one the new display uses, so the game comes back with the view it had.
TEST_F(DemoRoomRun, ARestartBuildsTheDisplayAgainAndKeepsTheView) {
    GameEngine* game = Start("-window -room -still");
    ASSERT_NE(game, nullptr);
    game->GetApp()->mCameraAngleMgr->CutToCameraAngle("c_crate", false, false);
    Frame(*game, 20);
    const GVector3 eye = render::GetCameraEyePos(*game);
    const GEngineCamera* camera = game->m_Camera.get();
    ASSERT_NE(camera, nullptr);
    game->RequestRestart();
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    EXPECT_TRUE(game->GetLoadJournal().mSuccess) << Boxes();
    EXPECT_TRUE(game->IsGameReady());
    EXPECT_EQ(game->m_Camera.get(), camera);
    EXPECT_NE(GetDisplayState().mScreenSprite, 0u);
    EXPECT_TRUE(render::GetCameraEyePos(*game).IsNearlyEqual(eye));
    EXPECT_TRUE(game->GetApp()->mCamera->GetAngle().GetCameraPosition().IsNearlyEqual(eye));
}

// A quick load that cannot be made is shown to the player, and the room goes on as it was.
TEST_F(DemoRoomRun, AQuickLoadThatFailsIsShownAndChangesNothing) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    DemoRoom* room = game->GetRoom();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    const std::string good = ReadBytes(mGame / "quicksave.tq5");
    Frame(*game, 500);
    const float angle = room->GetCamera().GetHorizAngle();
    const struct {
        const char* what;
        std::string bytes; // none: no save at all
        const char* reason;
    } cases[] = {
        {"no quick save yet", "", "File not found"},
        {"its last 7 bytes cut", good.substr(0, good.size() - 7),
         "Corruption detected in save file"},
        {"cut in half", good.substr(0, good.size() / 2), "Read error"},
        {"another file", "tq5 demo room 1\ncamera 1 0.4 500\n",
         "Unrecognized format (not a Tobiah Brannoc 3 save file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((mGame / "quicksave.tq5").c_str());
        if (!c.bytes.empty())
            mGame.Write("quicksave.tq5", c.bytes);
        const std::size_t boxes = session.backend().ShownBoxes().size();
        // As the program runs without a window: its message boxes also go to stderr.
        session.backend().SetEchoMessageBoxes(true);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(game->QuickLoad());
        const std::string echoed = testing::internal::GetCapturedStderr();
        session.backend().SetEchoMessageBoxes(false);
        ASSERT_EQ(session.backend().ShownBoxes().size(), boxes + 1);
        // The reason and the file, in the box, on stderr and in the error log.
        const std::string expected = std::string("An error occurred while loading the game: '") +
                                     c.reason + "'\n\nFile: " + mGame.Path() + "/quicksave.tq5";
        EXPECT_EQ(session.backend().ShownBoxes().back().text, expected);
        EXPECT_NE(echoed.find(expected), std::string::npos) << echoed;
        FlushReportStreams();
        // The log's lines end in CR LF.
        std::string logged = ReadBytes(ResolveLogPath("errors.log"));
        std::erase(logged, '\r');
        EXPECT_NE(logged.find(expected), std::string::npos) << logged;
        EXPECT_FALSE(game->GetLoadJournal().mSuccess);
        EXPECT_EQ(room->GetCamera().GetHorizAngle(), angle);
        EXPECT_EQ(game->GetRoom(), room);
        EXPECT_NE(room->GetScene(), nullptr);
    }
    Frame(*game, 20);
}

// The values the game keeps cached from game.cfg are read again after a load: a load leaves
// no cookie of the run that saved, only none or one of the loaded configuration.
TEST_F(DemoRoomRun, ALoadLeavesNoCachedSettingOfTheRunThatSaved) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    SettleActions(*game);
    Frame(*game, 20);
    // The animation code's view of the game, as the application installed it.
    auto* world = dynamic_cast<GameAnimWorld*>(&GetAnimWorld());
    ASSERT_NE(world, nullptr);
    float minDistance = 0, maxDistance = 0;
    ASSERT_TRUE(world->GetDefaultSoundDistances(minDistance, maxDistance));
    auto cookies = [](const App& of) {
        const auto& view = dynamic_cast<const GameAnimWorld&>(GetAnimWorld());
        std::vector<std::uint32_t> all = view.GetConfigCookies();
        all.push_back(of.mCursorMgr->GetFadingCookie());
        return all;
    };
    const std::vector<std::uint32_t> before = cookies(*app);
    // The two distances and the scene models' ambient ranges at least.
    ASSERT_GE(std::count_if(before.begin(), before.end(), [](std::uint32_t c) { return c != 0; }),
              3)
        << ::testing::PrintToString(before);
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    ASSERT_NE(GetApp(), nullptr);
    const StaticConfig& config = *GetApp()->mStaticConfig;
    for (std::uint32_t cookie : cookies(*GetApp()))
        EXPECT_TRUE(cookie == 0 || config.IsCurrent(cookie)) << std::hex << cookie;
    Frame(*game, 20);
}

// Start-up stops with a message box: the game's own text on missing or damaged data, then
// what is wrong with the archive, by name.
void ExpectStartUpStopsNaming(HeadlessSession& session, std::initializer_list<const char*> named) {
    InstallGameServices();
    const std::string guard = "tq5-test-demo-" + std::to_string(getpid());
    const char* const oldGuard = GetAppHooks().mutexName;
    GetAppHooks().mutexName = guard.c_str();
    const int result = WinMain(nullptr, nullptr, "-window", plat::SW_SHOWDEFAULT);
    GetAppHooks().mutexName = oldGuard;
    EXPECT_EQ(result, kResultFatal);
    ASSERT_FALSE(session.backend().ShownBoxes().empty());
    const std::string text = session.backend().ShownBoxes().back().text;
    EXPECT_EQ(text.rfind(kMissingDataText, 0), 0u) << text;
    for (const char* part : named)
        EXPECT_NE(text.find(part), std::string::npos) << text;
}

TEST_F(DemoRoomRun, ADamagedArchiveIsNamedInTheMessage) {
    const std::string whole = ReadBytes(mGame / "core.vrn");
    mGame.Write("core.vrn", whole.substr(0, whole.size() / 3));
    ExpectStartUpStopsNaming(session, {"core.vrn' is not a usable"});
}

TEST_F(DemoRoomRun, AMissingArchiveIsNamedInTheMessage) {
    std::remove((mGame / "core.vrn").c_str());
    ExpectStartUpStopsNaming(session, {"Missing: core.vrn"});
}

// A "Language" the game has no texts for: English stands in, so the texts still show, and the
// error log and the error stream name the file that is missing and say that English is used.
TEST_F(DemoRoomRun, ALanguageWithoutItsTextsFileFallsBackToEnglishAndSaysSo) {
    mGame.Write("tq5.ini",
                "[App]\r\nSave Game Path = " + mGame.Path() + "\r\nLanguage = Klingon\r\n");
    testing::internal::CaptureStderr();
    GameEngine* game = Start("-window");
    const std::string told = testing::internal::GetCapturedStderr();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetLanguage(), 'E');
    EXPECT_EQ(game->GetText("loc_cse"), "The Cellar");
    FlushReportStreams();
    const std::string logged = ReadBytes(ResolveLogPath("errors.log"));
    for (const std::string* where : {&told, &logged}) {
        EXPECT_NE(where->find("stringsK.txt (not in "), std::string::npos) << *where;
        EXPECT_NE(
            where->find(": no texts for the \"Language\" setting \"Klingon\": English is used"),
            std::string::npos)
            << *where;
    }
}

// A folder of the archive's name is no archive, and not a missing one either.
TEST_F(DemoRoomRun, AFolderInTheArchivesPlaceIsNamedAsNotAFile) {
    std::remove((mGame / "core.vrn").c_str());
    ASSERT_EQ(mkdir((mGame / "core.vrn").c_str(), 0755), 0);
    ExpectStartUpStopsNaming(session, {"Not a file: '", "core.vrn' is a folder"});
}

// The "Rasterizer" choice of the command line decides whether models draw through the 3D
// device; the frame runs either way.
void ExpectRenderer(GameEngine* game, bool device) {
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(GetDisplayState().mDirect3D, device);
    EXPECT_EQ(render::RenderHooks().device3D, device);
    EXPECT_EQ(game->m_HardwareScene, device);
    EXPECT_EQ(game->m_SoftwareRenderer, !device);
}

TEST_F(DemoRoomRun, TheSoftwareRasterizerCanBeChosen) {
    GameEngine* game = Start("-window -room -rasterizer software");
    ExpectRenderer(game, false);
    Frame(*game, 20);
}

TEST_F(DemoRoomRun, TheHardwareRasterizerCanBeChosen) {
    GameEngine* game = Start("-window -room -rasterizer Hardware");
    ExpectRenderer(game, true);
    Frame(*game, 20);
}

TEST_F(DemoRoomRun, ANewGameEntersTheCellarAndAPickAtTheCrateNamesIt) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(GetApp(), nullptr);
    StageMgr* stages = GetApp()->mStageMgr;
    ASSERT_NE(stages, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    Scene* scene = Scene::mpCurrentScene;
    ASSERT_NE(scene, nullptr);
    SceneData* data = scene->GetSceneData();
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->mCurScene, 0u);
    ModelObject* crate = data->FindModelByNoun(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(crate->mHandle, 0u);
    EXPECT_EQ(data->mDefaultCam, "south");

    // One frame through the viewport places the crate on the screen.
    Viewport* viewport = scene->GetViewport();
    ASSERT_NE(viewport, nullptr);
    viewport->Draw(0, nullptr);
    const GRect drawn = crate->GetScreenRect();
    ASSERT_TRUE(drawn.IsValid());
    const GPoint middle((drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2);
    std::string name, second;
    GVector3 hit;
    EXPECT_EQ(viewport->Pick(middle, name, second, hit), Viewport::kPickModel);
    EXPECT_EQ(name, "crate");
    // Beside the crate the floor is found instead.
    EXPECT_EQ(viewport->Pick(GPoint(drawn.left - 40, drawn.bottom + 40), name, second, hit),
              Viewport::kPickMesh);

    stages->Shutdown();
    EXPECT_FALSE(HasStage());
    EXPECT_EQ(Scene::mpCurrentScene, nullptr);
}

// Leaving a place from the game view darkens its last frame while the next one loads: each
// colour channel moves three tenths of the way to the dark violet.
TEST_F(DemoRoomRun, LeavingThePlaceDarkensItsLastFrame) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    StageMgr* stages = GetApp()->mStageMgr;
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    for (int i = 0; i < 3; ++i)
        Frame(*game, 33);
    ModelObject* crate =
        Scene::mpCurrentScene->GetSceneData()->FindModelByNoun(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    const GRect drawn = crate->GetScreenRect();
    ASSERT_TRUE(drawn.IsValid());
    const GPoint at((drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    const std::uint32_t before = game->GetSpritePixel(screen, at.x, at.y);
    ASSERT_NE(before & 0xFFFFFFu, 0u) << "the crate is not on the screen";

    stages->SetLocationTime(StageMgr::kMapLocation, stages->GetTimeBlock(), false, GNotification());
    const std::uint32_t after = game->GetSpritePixel(screen, at.x, at.y);
    for (int shift : {0, 8, 16}) {
        const int was = static_cast<int>((before >> shift) & 0xFF);
        const int shade = static_cast<int>((0x1E000Au >> shift) & 0xFF);
        const int now = static_cast<int>((after >> shift) & 0xFF);
        // Sixteen-bit pixels keep five or six bits a channel.
        EXPECT_NEAR(now, 0.7 * was + 0.3 * shade, 10.0) << "channel at bit " << shift;
    }
}

// Every place the player enters runs the scene's enter case, which counts the visits.
TEST_F(DemoRoomRun, EnteringAPlaceRunsItsEnterCase) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    int entries = -1;
    ASSERT_TRUE(GameVarTable::Lookup("RoomEntries", entries));
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ActionMgr* actions = app->mActionMgr;
    ASSERT_NE(actions, nullptr);
    auto settle = [&] { SettleActions(*game); };
    settle();
    EXPECT_EQ(app->mFlagMgr->GetIntVariable(entries), 1) << Boxes();
    NounObject* crate = actions->GetCurrentNouns()->GetObject(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    ASSERT_TRUE(actions->ExecuteAction(crate->GetNoun(), VerbTable::GetId("INSPECT"), crate))
        << Boxes();
    settle();
    int room = 0;
    ASSERT_TRUE(FindLocationByCode("dmo", room));
    // The way there passes the time-block screen: its card, passed with "C", then the change.
    for (int i = 0; i < 1000 && app->mStageMgr->GetLocation() != room; ++i)
        FramePressingContinue(*app, [&] { Frame(*game, 20); });
    settle();
    ASSERT_EQ(app->mStageMgr->GetLocation(), room);
    EXPECT_EQ(app->mFlagMgr->GetIntVariable(entries), 2) << Boxes();
}

namespace {

// Writes down the interface's state messages of a change of place.
struct PlaceStateRecorder : BroadcastTarget {
    void OnStateMessage(int state) override {
        if (state >= 1 && state <= 4)
            codes.push_back(state);
    }
    std::vector<int> codes;
};

// The game's files with the scene files gone: every ".sif" name is missing; each one asked for
// is written down.
class NoSceneFiles : public GFileMgr {
public:
    explicit NoSceneFiles(GFileMgr& files) : mFiles(files) {}
    void Open(uint32_t& file, const char* name, int32_t mode) override {
        file = 0;
        if (!Hidden(name))
            mFiles.Open(file, name, mode);
    }
    int32_t CloseRegion(uint32_t region) override { return mFiles.CloseRegion(region); }
    int32_t Close(uint32_t file) override { return mFiles.Close(file); }
    int32_t Read(uint32_t file, void* buffer, int32_t size, int32_t count) override {
        return mFiles.Read(file, buffer, size, count);
    }
    int32_t Write(uint32_t file, const void* buffer, int32_t size, int32_t count) override {
        return mFiles.Write(file, buffer, size, count);
    }
    int32_t ReadLine(uint32_t file, char* buffer, int32_t size) override {
        return mFiles.ReadLine(file, buffer, size);
    }
    int32_t Seek(uint32_t file, int32_t offset, int32_t origin) override {
        return mFiles.Seek(file, offset, origin);
    }
    int32_t Tell(uint32_t file) override { return mFiles.Tell(file); }
    int32_t GetRegionSize(uint32_t region) override { return mFiles.GetRegionSize(region); }
    int32_t GetSize(uint32_t file) override { return mFiles.GetSize(file); }
    void MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) override {
        mFiles.MapRegion(region, file, offset, length);
    }
    const void* GetRegionData(uint32_t region, int32_t* length) override {
        return mFiles.GetRegionData(region, length);
    }
    int32_t TouchRegion(uint32_t region, int32_t offset, int32_t length) override {
        return mFiles.TouchRegion(region, offset, length);
    }
    int32_t LockRegion(uint32_t region) override { return mFiles.LockRegion(region); }
    int32_t UnlockRegion(uint32_t region) override { return mFiles.UnlockRegion(region); }
    int32_t GetRegionLockCount(uint32_t region) override {
        return mFiles.GetRegionLockCount(region);
    }
    bool FindFile(const char* name, char* path, int32_t length) override {
        if (Hidden(name)) {
            if (length > 0)
                path[0] = '\0';
            return false;
        }
        return mFiles.FindFile(name, path, length);
    }
    bool Exists(const char* name) override { return !Hidden(name) && mFiles.Exists(name); }
    bool IsAvailable(const char* name) override {
        return !Hidden(name) && mFiles.IsAvailable(name);
    }
    GRuntimeClass* GetRuntimeClass() const override { return &GFileMgr::sRuntimeClass; }

    std::vector<std::string> mAsked;

private:
    bool Hidden(const char* name) {
        const std::string text = name != nullptr ? name : "";
        const bool hidden =
            text.size() >= 4 && EqualNoCase(std::string_view(text).substr(text.size() - 4), ".sif");
        if (hidden)
            mAsked.push_back(text);
        return hidden;
    }
    GFileMgr& mFiles;
};

} // namespace

// Looking at the crate takes the player to the demo room and looking at it there brings her
// back: each change of place tells the interface 3, 4, 1 and 2, in that order.
TEST_F(DemoRoomRun, ATripToTheDemoRoomAndBackSendsTheStateMessagesTwice) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    SettleActions(*game);
    const int cellar = app->mStageMgr->GetLocation();
    int room = 0;
    ASSERT_TRUE(FindLocationByCode("dmo", room));
    PlaceStateRecorder states;
    app->mInterfaceMgr->GetGlobalLayer()->AddBroadcastTarget(&states);
    for (const int to : {room, cellar}) {
        SCOPED_TRACE(to);
        ActionMgr* actions = app->mActionMgr;
        NounObject* crate = actions->GetCurrentNouns()->GetObject(NounTable::GetId("CRATE"));
        ASSERT_NE(crate, nullptr);
        ASSERT_TRUE(actions->ExecuteAction(crate->GetNoun(), VerbTable::GetId("INSPECT"), crate))
            << Boxes();
        for (int i = 0; i < 1000 && app->mStageMgr->GetLocation() != to; ++i)
            FramePressingContinue(*app, [&] { Frame(*game, 20); });
        SettleActions(*game);
        ASSERT_EQ(app->mStageMgr->GetLocation(), to) << Boxes();
        ASSERT_TRUE(HasStage());
    }
    app->mInterfaceMgr->GetGlobalLayer()->RemoveBroadcastTarget(&states);
    EXPECT_EQ(states.codes, (std::vector<int>{3, 4, 1, 2, 3, 4, 1, 2}));
    app->mStageMgr->Shutdown();
}

// A save holds the whole place: loaded while no scene file can be read, it brings the stage,
// its scene and the picture back without asking for one.
TEST_F(DemoRoomRun, ALoadWithoutTheSceneFilesBringsTheStageTheSceneAndThePictureBack) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    SettleActions(*game);
    ASSERT_TRUE(HasStage());
    Frame(*game, 20);
    Frame(*game, 0);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    // The place as drawn, below the status line of the right-click bar (which a save leaves
    // out and the new game shows for a while).
    auto picture = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = 24; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4)
                pixels.push_back(game->GetSpritePixel(screen, x, y));
        return pixels;
    };
    const std::vector<std::uint32_t> before = picture();
    const int location = app->mStageMgr->GetLocation();
    const int timeBlock = app->mStageMgr->GetTimeBlock();
    const std::size_t models = Scene::mpCurrentScene->GetSceneData()->mModelObjects.size();
    const std::string file = mGame / "no_sif.txt";
    ASSERT_TRUE(game->SaveGame(file, "no sif", false, 0)) << Boxes();

    GFileMgr* files = gFileMgr;
    ASSERT_NE(files, nullptr);
    NoSceneFiles hidden(*files);
    gFileMgr = &hidden;
    ASSERT_TRUE(files->Exists("cse.sif"));
    EXPECT_FALSE(hidden.Exists("cse.sif"));
    hidden.mAsked.clear();
    const bool loaded = game->LoadGame(file);
    Frame(*game, 0);
    gFileMgr = files;
    ASSERT_TRUE(loaded) << Boxes();
    EXPECT_EQ(hidden.mAsked, std::vector<std::string>{});
    app = GetApp();
    EXPECT_EQ(app->mStageMgr->GetLocation(), location);
    EXPECT_EQ(app->mStageMgr->GetTimeBlock(), timeBlock);
    ASSERT_TRUE(HasStage());
    ASSERT_NE(Scene::mpCurrentScene, nullptr);
    EXPECT_EQ(Scene::mpCurrentScene->GetSceneData()->mModelObjects.size(), models);
    EXPECT_NE(Scene::mpCurrentScene->GetSceneData()->FindModelByNoun(NounTable::GetId("CRATE")),
              nullptr);
    const std::vector<std::uint32_t> after = picture();
    ASSERT_EQ(after.size(), before.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        differing += after[i] != before[i];
    EXPECT_EQ(differing, 0u);
    app->mStageMgr->Shutdown();
}

// With incremental rendering the view keeps the cellar's background and redraws only where
// the crate turns and where the ego's idle fidget moves her limbs (her meshes, not her model)
// and her light settles: the picture equals a whole frame drawn at the same moment.
TEST_F(DemoRoomRun, IncrementalFramesShowWhatWholeFramesShow) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    Actor* ego = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(ego, nullptr);
    game->SetIncrementalRendering(true, false);
    Viewport* viewport = Scene::mpCurrentScene->GetViewport();
    ASSERT_NE(viewport, nullptr);
    ASSERT_EQ(viewport->GetMode(), Viewport::kModeCapture);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    const GRect view = viewport->GetRect();
    auto picture = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = view.top; y < view.bottom; y += 3)
            for (int x = view.left; x < view.right; x += 3)
                pixels.push_back(game->GetSpritePixel(screen, x, y));
        return pixels;
    };
    // Long enough for the crate's idle script to turn it.
    for (int i = 0; i < 300; ++i)
        Frame(*game, 33);
    // A frame draws what the frame before moved: one more without time shows where the models
    // stand now.
    Frame(*game, 0);
    EXPECT_EQ(viewport->GetMode(), Viewport::kModeIncremental);
    EXPECT_NE(ego->GetFidgetState(), ActorFidget::kNone) << "the ego stood still";
    const std::vector<std::uint32_t> incremental = picture();

    game->SetIncrementalRendering(false, false);
    EXPECT_EQ(viewport->GetMode(), Viewport::kModeFull);
    Frame(*game, 0);
    const std::vector<std::uint32_t> whole = picture();
    ASSERT_EQ(incremental.size(), whole.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i)
        differing += incremental[i] != whole[i];
    EXPECT_EQ(differing, 0u);
}

// A script's preload of a light-map texture or a scene leaves them made and loaded in the
// engine's tables, ready for the place that names them, and takes no lock on them.
TEST_F(DemoRoomRun, APreloadLeavesTheTextureAndTheSceneLoaded) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_EQ(game->m_Scenes.FindByName("yard"), nullptr) << "the yard is made already";
    ASSERT_EQ(game->m_Textures.FindByName("yard"), nullptr) << "its light maps are made already";
    EXPECT_EQ(GetApp()->mGenerics->Preload(0, "yard.mul"), 0);
    const GResource* texture = game->m_Textures.FindByName("yard");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsLoaded());
    EXPECT_FALSE(texture->IsLocked());
    EXPECT_EQ(GetApp()->mGenerics->Preload(0, "yard.scn"), 0);
    const GResource* scene = game->m_Scenes.FindByName("yard");
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_FALSE(scene->IsLocked());
}

// A change of place holds the sound from before the new place is built until its first frame
// is drawn: what starts meanwhile waits with the rest, and everything plays on together.
TEST_F(DemoRoomRun, SoundsStartedWhileAPlaceIsBuiltWaitForItsFirstFrame) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    App* app = GetApp();
    GSoundMgr& sounds = *game->m_SoundMgr;
    app->mStageMgr->ReloadCurrent(GNotification());
    ASSERT_TRUE(HasStage());
    ASSERT_EQ(app->mGenerics->PlaySound(0, nullptr, "lasers_on.wav"), 0);
    const int started = sounds.FindSoundByName("lasers_on.wav");
    ASSERT_NE(started, 0);
    EXPECT_TRUE(sounds.IsSoundPaused(started)) << "played while the place was still loading";
    // The frame of the load is skipped; the next one is drawn, and the sound goes on with it.
    Frame(*game, 20);
    Frame(*game, 20);
    EXPECT_FALSE(sounds.IsSoundPaused(started));
    EXPECT_FALSE(sounds.startPaused.load());
    for (const int sound : sounds.GetPlayingSounds())
        EXPECT_FALSE(sounds.IsSoundPaused(sound)) << sound;
}

// A lighting choice reaches the background that incremental drawing keeps: the next frame
// shows the cellar in the new shading, as a whole frame does, without the camera moving.
TEST_F(DemoRoomRun, ALightingChoiceRedrawsTheKeptBackground) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    game->SetIncrementalRendering(true, false);
    Viewport* viewport = Scene::mpCurrentScene->GetViewport();
    ASSERT_NE(viewport, nullptr);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    const GRect view = viewport->GetRect();
    auto picture = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = view.top; y < view.bottom; y += 3)
            for (int x = view.left; x < view.right; x += 3)
                pixels.push_back(game->GetSpritePixel(screen, x, y));
        return pixels;
    };
    for (int i = 0; i < 5; ++i)
        Frame(*game, 0);
    ASSERT_EQ(viewport->GetMode(), Viewport::kModeIncremental);
    const std::vector<std::uint32_t> lightMapped = picture();

    ASSERT_EQ(GetApp()->mGenerics->SetSceneShadeMode("Plain"), 0);
    Frame(*game, 0);
    Frame(*game, 0);
    EXPECT_EQ(viewport->GetMode(), Viewport::kModeIncremental);
    const std::vector<std::uint32_t> incremental = picture();
    game->SetIncrementalRendering(false, false);
    Frame(*game, 0);
    const std::vector<std::uint32_t> whole = picture();
    GetApp()->mGenerics->SetSceneShadeMode("LMaps");
    ASSERT_EQ(incremental.size(), whole.size());
    std::size_t differing = 0, changed = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        differing += incremental[i] != whole[i];
        changed += whole[i] != lightMapped[i];
    }
    ASSERT_GT(changed, whole.size() / 4) << "plain shading looks like the light maps";
    EXPECT_EQ(differing, 0u);
}

// A small view of the cellar from the game's own camera, supersampled into its sprite: it
// shows the room (not the grey ground), the screen under its render area comes back as it
// was, and with nothing but the ground asked for it is plain grey.
TEST_F(DemoRoomRun, ASpriteViewShowsTheCellarAndLeavesTheScreenAsItWas) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    for (int i = 0; i < 3; ++i)
        Frame(*game, 33);
    const CameraAngleSpec view = CurrentRoomView(*game);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    const GRect rect(400, 300, 480, 360);
    SpriteViewport thumbnail(rect, SpriteViewport::kModeSupersample);
    thumbnail.SetAntialiasScale(2, 2);
    thumbnail.SetCameraAngle(view);
    thumbnail.Show(true);
    ASSERT_EQ(thumbnail.GetRenderRect(), GRect(0, 0, 160, 120));
    const GPoint under(20, 20);
    const std::uint32_t before = game->GetSpritePixel(screen, under.x, under.y);
    const GRect eyeBefore = game->GetViewportRect();

    thumbnail.Draw(screen, nullptr);
    EXPECT_FALSE(thumbnail.NeedsRedraw());
    EXPECT_EQ(game->GetSpritePixel(screen, under.x, under.y), before);
    EXPECT_EQ(game->GetViewportRect(), eyeBefore);
    const std::uint32_t sprite = thumbnail.GetViewSprite();
    ASSERT_NE(sprite, 0u);
    EXPECT_EQ(game->GetSpriteSize(sprite), GSize(80, 60));
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 60; y += 6)
        for (int x = 0; x < 80; x += 8)
            colours.insert(game->GetSpritePixel(sprite, x, y) & 0xFFFFFFu);
    EXPECT_GT(colours.size(), 3u) << "the view shows no room";
    // Shown at the control's place on the screen.
    EXPECT_EQ(game->GetSpritePixel(screen, 440, 330), game->GetSpritePixel(sprite, 40, 30));

    thumbnail.SetRenderOptions(0);
    ASSERT_TRUE(thumbnail.NeedsRedraw());
    thumbnail.Draw(screen, nullptr);
    for (const GPoint p : {GPoint(0, 0), GPoint(79, 59), GPoint(40, 30)}) {
        const std::uint32_t c = game->GetSpritePixel(sprite, p.x, p.y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((c >> shift) & 0xFF), 50, 6);
    }

    // A view wider than the screen cannot be supersampled.
    SpriteViewport wide(GRect(0, 0, 2000, 100), SpriteViewport::kModeSupersample);
    wide.SetAntialiasScale(2, 2);
    EXPECT_EQ(wide.GetAntialiasFactor(), 1);
    // The filter halves whole: a factor of 3 renders at twice the size, which one halving
    // brings back to the view's size (three times would leave half as much again).
    SpriteViewport third(rect, SpriteViewport::kModeSupersample);
    third.SetAntialiasScale(3, 3);
    EXPECT_EQ(third.GetAntialiasFactor(), 3);
    EXPECT_EQ(third.GetFilterFactor(), 2);
    EXPECT_EQ(third.GetRenderRect(), GRect(0, 0, 160, 120));
}

// The cellar's crate idles by its autoscript: it stands a while, then turns. A quick save
// taken while it stands brings the script back standing in its wait, and it turns again.
TEST_F(DemoRoomRun, TheCellarsCrateIdlesByItsAutoscriptAndGoesOnAfterALoad) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    StageMgr* stages = GetApp()->mStageMgr;
    ASSERT_NE(stages, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    auto crate = [] {
        SceneData* data =
            Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData() : nullptr;
        return data != nullptr ? dynamic_cast<AnimGasProp*>(data->FindGasPropByName("crate"))
                               : nullptr;
    };
    ASSERT_NE(crate(), nullptr);
    ASSERT_NE(crate()->GetScript(), nullptr);
    EXPECT_TRUE(crate()->GetScript()->IsRunning());
    Animator* animator = GetApp()->mAnimator;
    ASSERT_NE(animator, nullptr);
    // Up to when the crate next turns (at most 20 s); the time it took in ms.
    constexpr int kStep = 250;
    auto untilTurn = [&] {
        int ms = 0;
        for (; ms < 20000 && animator->GetRecords().empty(); ms += kStep)
            Frame(*game, kStep);
        return ms;
    };
    auto untilTurnEnds = [&] {
        for (int ms = 0; ms < 10000 && !animator->GetRecords().empty(); ms += kStep)
            Frame(*game, kStep);
    };
    const int first = untilTurn();
    EXPECT_LE(first, 11000 + kStep) << "the crate never turned";
    ASSERT_FALSE(animator->GetRecords().empty());
    untilTurnEnds();
    ASSERT_TRUE(animator->GetRecords().empty()) << "the turn never ended";
    Frame(*game, 1000);
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    ASSERT_LE(untilTurn(), 11000 + kStep);

    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    ASSERT_NE(crate(), nullptr);
    ASSERT_NE(crate()->GetScript(), nullptr);
    EXPECT_TRUE(crate()->GetScript()->IsRunning());
    EXPECT_TRUE(animator->GetRecords().empty()) << "the crate stood when it was saved";
    // At most the rest of the longest wait: a second of it was gone at the save.
    const int again = untilTurn();
    EXPECT_LE(again, 10000 + kStep) << "the loaded crate never turned";

    // Saved half-way through a turn: the animator's restored record wakes the loaded script at
    // the turn's end, through the handle the script kept, and the crate turns again later.
    Frame(*game, kStep);
    ASSERT_FALSE(animator->GetRecords().empty());
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    ASSERT_FALSE(animator->GetRecords().empty()) << "the turn did not come back";
    untilTurnEnds();
    ASSERT_TRUE(animator->GetRecords().empty()) << "the restored turn never ended";
    EXPECT_LE(untilTurn(), 11000 + kStep)
        << "the script was not woken by the end of the restored turn";
    stages->Shutdown();
}

// Opening the crate sets the story flag its cases test: the next open finds the other case,
// and a text save and load bring the flag and the compiled conditions back.
TEST_F(DemoRoomRun, TheCratesCasesFollowTheFlagItsOpenSetsAndASaveKeepsTheFlag) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    // The new game makes the flag manager; the stage gives it the crate's conditions.
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    ASSERT_NE(app->mFlagMgr, nullptr);
    ASSERT_FALSE(app->mFlagMgr->GetVexilCode().empty());
    ASSERT_NE(app->mFlagMgr->GetProgram(), -1);
    ActionMgr* actions = app->mActionMgr;
    NounObject* crate = actions->GetCurrentNouns()->GetObject(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    int opened = -1;
    ASSERT_TRUE(FlagTable::Lookup("CrateOpened", opened));
    const int open = VerbTable::GetId("OPEN");
    auto caseOfOpen = [&] {
        NVCAction action;
        return crate->FindCase(open, action) ? action.mCase : 0;
    };
    auto settle = [&] {
        for (int i = 0; i < 200 && actions->GetState() != ActionMgr::kIdle; ++i)
            Frame(*game, 20);
        ASSERT_EQ(actions->GetState(), ActionMgr::kIdle);
    };
    auto openCrate = [&] {
        ASSERT_TRUE(actions->ExecuteAction(crate->GetNoun(), open, crate)) << Boxes();
        settle();
    };
    // The room's entrance runs first.
    settle();
    EXPECT_EQ(caseOfOpen(), CaseTable::GetId("CRATE_SHUT"));
    // The flag manager sees the running game: the cellar's ego is Wren, and the game view,
    // not the inventory, is on top.
    const auto holds = [&](const char* caseName) {
        return app->mFlagMgr->EvaluateCase(crate->GetNoun(), open, CaseTable::GetId(caseName));
    };
    EXPECT_TRUE(holds("WREN_ALL"));
    EXPECT_FALSE(holds("TOBY_ALL"));
    EXPECT_FALSE(holds("IN_INVENTORY"));
    openCrate();
    EXPECT_TRUE(app->mFlagMgr->IsGameFlagSet(opened));
    EXPECT_EQ(caseOfOpen(), CaseTable::GetId("CRATE_OPEN"));
    // The open crate rattles: its autoscript switches once the quiet one has stopped.
    const auto crateScript = [&]() -> std::string {
        auto* prop = dynamic_cast<AnimGasProp*>(
            Scene::mpCurrentScene->mpSceneData->FindGasPropByNoun(crate->GetNoun()));
        return prop != nullptr && prop->GetScript() != nullptr ? prop->GetScript()->mFileName : "";
    };
    for (int i = 0; i < 100 && crateScript() != "crate_open.gas"; ++i)
        Frame(*game, 20);
    EXPECT_EQ(crateScript(), "crate_open.gas");

    const std::string file = mGame / "crate.txt";
    ASSERT_TRUE(game->SaveGame(file, "crate", false, 0)) << Boxes();
    FlagMgr* flags = app->mFlagMgr;
    openCrate();
    EXPECT_FALSE(flags->IsGameFlagSet(opened));
    ASSERT_TRUE(game->LoadGame(file)) << Boxes();
    // The same manager, filled from the save.
    EXPECT_EQ(app->mFlagMgr, flags);
    EXPECT_TRUE(flags->IsGameFlagSet(opened));
    // The conditions come back with it, compiled again against the game's commands.
    EXPECT_FALSE(flags->GetVexilCode().empty());
    EXPECT_NE(flags->GetProgram(), -1);
    // The load built the stage again: the crate is a new noun object.
    crate = actions->GetCurrentNouns()->GetObject(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(caseOfOpen(), CaseTable::GetId("CRATE_OPEN"));
    openCrate();
    EXPECT_FALSE(flags->IsGameFlagSet(opened));
    EXPECT_EQ(caseOfOpen(), CaseTable::GetId("CRATE_SHUT"));
    app->mStageMgr->Shutdown();
}

// Enter on the title starts a new game through the time-block screen: the card of the first
// time block (noon) with its ticking dial and clock sound, and no buttons, so "C" passes nothing;
// no place is built while it shows. After its four seconds the card goes and the cellar is
// there at noon.
TEST_F(DemoRoomRun, ANewGameFromTheTitleShowsItsFirstCardForFourSecondsBeforeTheCellar) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    int cellar = 0, noon = 0;
    ASSERT_TRUE(FindLocationByCode("cse", cellar));
    ASSERT_TRUE(FindTimeBlockByCode("212p", noon));
    const auto press = [&](plat::WPARAM key) {
        plat::PostMessage(game->m_Window, plat::WM_KEYDOWN, key, 0);
        plat::PostMessage(game->m_Window, plat::WM_KEYUP, key, 0);
        Frame(*game, 20);
    };
    for (int i = 0; i < 20 && !app->mLayerMgr->IsLayerOnTop(kLayerTitle); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerTitle)) << Boxes();
    press(plat::VK_RETURN);
    Frame(*game, 0);
    auto* screen = dynamic_cast<TimeBlockLayer*>(app->mLayerMgr->GetLayer(kLayerTimeBlock, false));
    ASSERT_NE(screen, nullptr) << Boxes();
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerTimeBlock));
    ASSERT_TRUE(screen->mShowTimeblock) << "no closing movie without an old time block";
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerTitle));
    EXPECT_EQ(screen->mEnterTime, 0);
    EXPECT_EQ(screen->mExitTime, noon);
    EXPECT_FALSE(screen->mButtons);
    EXPECT_FALSE(screen->mpButtons[0]->IsVisible());
    EXPECT_FALSE(screen->mpButtons[1]->IsVisible());
    EXPECT_NE(screen->mSprite, 0u) << "the noon card's picture";
    EXPECT_TRUE(game->m_SoundMgr->IsPlaying(screen->mTimeBlockSound)) << "the clock";
    ASSERT_NE(screen->mCard, nullptr);
    EXPECT_TRUE(screen->mCard->IsVisible());
    EXPECT_EQ(screen->mCard->GetRect().left - screen->mRect.left, 14);
    EXPECT_EQ(screen->mCard->GetRect().top - screen->mRect.top, 346);
    EXPECT_FALSE(HasStage());
    EXPECT_EQ(app->mStageMgr->GetTimeBlock(), 0);
    // Without buttons the continue key is nobody's: the card keeps its time.
    press('C');
    int shown = 20;
    for (; shown < 3900; shown += 100) {
        Frame(*game, 100);
        ASSERT_TRUE(screen->mShowTimeblock) << "the card went after " << shown << " ms";
    }
    EXPECT_FALSE(HasStage());
    for (; shown < 4500 && (app->mLayerMgr->IsLayerInStack(kLayerTimeBlock) || !HasStage());
         shown += 20)
        Frame(*game, 20);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerTimeBlock)) << shown << " ms";
    ASSERT_TRUE(HasStage()) << Boxes();
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerScene));
    EXPECT_EQ(app->mStageMgr->GetLocation(), cellar);
    EXPECT_EQ(app->mStageMgr->GetTimeBlock(), noon);
    app->mStageMgr->Shutdown();
}

// The demo's scripts end to end: autoexec's background function counts a story variable on a
// half-second timer while the game runs; looking at the crate takes the player to the demo room
// once the look has ended; a text save there and its load bring the place, the counter and the
// crate's flag back, and the background function starts again from its top and counts on.
TEST_F(DemoRoomRun, TheCratesLookLeadsToTheDemoRoomWhereASaveKeepsTheBackgroundCount) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    ActionMgr* actions = app->mActionMgr;
    auto settle = [&] { SettleActions(*game); };
    settle();
    int knocks = -1, opened = -1;
    ASSERT_TRUE(GameVarTable::Lookup("CrateKnocks", knocks));
    ASSERT_TRUE(FlagTable::Lookup("CrateOpened", opened));
    for (int i = 0; i < 60; ++i)
        Frame(*game, 20);
    EXPECT_GE(app->mFlagMgr->GetIntVariable(knocks), 1) << "the background function never counted";
    const int cellar = app->mStageMgr->GetLocation();
    NounObject* crate = actions->GetCurrentNouns()->GetObject(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    app->mFlagMgr->SetGameFlagOn(opened);
    ASSERT_TRUE(actions->ExecuteAction(crate->GetNoun(), VerbTable::GetId("INSPECT"), crate))
        << Boxes();
    // The way there moves the story to the early afternoon: the closing movie of midday, then
    // the new block's card with its ticking dial and its buttons, while the cellar is still the
    // place.
    TimeBlockLayer* screen = nullptr;
    bool movie = false;
    for (int i = 0; i < 600; ++i) {
        Frame(*game, 20);
        movie = movie || app->mLayerMgr->IsLayerOnTop(kLayerMovie);
        screen = dynamic_cast<TimeBlockLayer*>(app->mLayerMgr->GetLayer(kLayerTimeBlock, false));
        if (screen != nullptr && screen->mShowTimeblock &&
            app->mLayerMgr->IsLayerOnTop(kLayerTimeBlock))
            break;
    }
    ASSERT_TRUE(screen != nullptr && screen->mShowTimeblock) << Boxes();
    int afternoon = 0;
    ASSERT_TRUE(FindTimeBlockByCode("202p", afternoon));
    EXPECT_EQ(screen->mExitTime, afternoon);
    EXPECT_TRUE(screen->mButtons) << "a later card waits for the player";
    EXPECT_EQ(movie, !TimeBlockLayer::FindMovie(screen->mEnterTime, 0).empty());
    EXPECT_NE(screen->mSprite, 0u) << "the card's picture";
    ASSERT_NE(screen->mCard, nullptr);
    EXPECT_EQ(screen->mCard->GetRect().left - screen->mRect.left, 14);
    EXPECT_EQ(screen->mCard->GetRect().top - screen->mRect.top, 347);
    EXPECT_EQ(app->mStageMgr->GetLocation(), cellar);
    // A save while the card shows loads with the card up and the change still to come.
    const std::string carded = mGame / "card.txt";
    ASSERT_TRUE(game->SaveGame(carded, "card", false, 0)) << Boxes();
    ASSERT_TRUE(game->LoadGame(carded)) << Boxes();
    app = GetApp();
    actions = app->mActionMgr;
    screen = dynamic_cast<TimeBlockLayer*>(app->mLayerMgr->GetLayer(kLayerTimeBlock, false));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerTimeBlock));
    EXPECT_TRUE(screen->mShowTimeblock);
    EXPECT_NE(screen->mCallback, nullptr);
    EXPECT_EQ(screen->mExitTime, afternoon);
    EXPECT_NE(screen->mSprite, 0u) << "the card's picture";
    // The loaded card waits for "C" as the saved one did, well past four seconds: the change is
    // not carried out under it, and the closing movie does not play again.
    for (int i = 0; i < 100; ++i) {
        Frame(*game, 50);
        ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerTimeBlock)) << i * 50 << " ms";
        ASSERT_EQ(app->mStageMgr->GetLocation(), cellar) << i * 50 << " ms";
    }
    EXPECT_TRUE(screen->mShowTimeblock);
    for (int i = 0; i < 300 && app->mLayerMgr->IsLayerInStack(kLayerTimeBlock); ++i)
        FramePressingContinue(*app, [&] { Frame(*game, 20); });
    settle();
    EXPECT_EQ(app->mStageMgr->GetTimeBlock(), afternoon);
    int room = 0;
    ASSERT_TRUE(FindLocationByCode("dmo", room));
    ASSERT_EQ(app->mStageMgr->GetLocation(), room);
    ASSERT_TRUE(HasStage());
    EXPECT_NE(room, cellar);

    const int counted = app->mFlagMgr->GetIntVariable(knocks);
    const std::string file = mGame / "room.txt";
    ASSERT_TRUE(game->SaveGame(file, "room", false, 0)) << Boxes();
    app->mFlagMgr->SetGameFlagOff(opened);
    app->mFlagMgr->SetIntVariable(knocks, 1000);
    ASSERT_TRUE(game->LoadGame(file)) << Boxes();
    EXPECT_EQ(app->mStageMgr->GetLocation(), room);
    EXPECT_TRUE(HasStage());
    EXPECT_TRUE(app->mFlagMgr->IsGameFlagSet(opened));
    EXPECT_EQ(app->mFlagMgr->GetIntVariable(knocks), counted);
    EXPECT_NE(actions->GetCurrentNouns()->GetObject(NounTable::GetId("CRATE")), nullptr);
    for (int i = 0; i < 60; ++i)
        Frame(*game, 20);
    EXPECT_GT(app->mFlagMgr->GetIntVariable(knocks), counted);
    EXPECT_LT(app->mFlagMgr->GetIntVariable(knocks), 1000);
    app->mStageMgr->Shutdown();
}

// Play on the title's picture: Enter starts a new game, whose scene shows the cellar through
// the game's camera at its default angle; a quick save and load bring the view, the scene's
// place in the game view and the camera's hold on the scene back.
TEST_F(DemoRoomRun, EnterOnTheTitlePictureEntersTheCellarThroughTheGamesCamera) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = game->GetApp();
    ASSERT_NE(app, nullptr);
    for (int i = 0; i < 3; ++i)
        Frame(*game, 20);
    EXPECT_FALSE(HasStage());
    game->OnKeyDown(0x0D, 0);
    // The first time block's card comes first and goes after its four seconds.
    for (int i = 0; i < 40 && (!HasStage() || app->mLayerMgr->IsLayerInStack(kLayerTimeBlock)); ++i)
        Frame(*game, 250);
    ASSERT_TRUE(HasStage());
    EXPECT_EQ(app->mLayerMgr->GetCurrentLayerType(), kLayerScene);
    Scene* scene = Scene::mpCurrentScene;
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(app->mCamera->GetScene(), scene->GetSceneData());
    EXPECT_EQ(scene->GetHook(), app->mCamera);
    // What the camera asks of its scene: the scene's field of view, the floor under a point,
    // the authored inspect angle of the crate.
    CameraScene* seen = app->mCamera->GetScene();
    EXPECT_NEAR(seen->GetDefaultFOV(), 1.0471975f, 1e-5f);
    float floor = -1.0f;
    ASSERT_TRUE(seen->GetFloorHeight(GVector3(256, 100, 256), floor));
    EXPECT_NEAR(floor, 0.0f, 0.5f);
    CameraAngleSpec inspect;
    ASSERT_TRUE(seen->GetInspectAngle(
        scene->GetSceneData()->FindModelByNoun(NounTable::GetId("CRATE")), inspect));
    EXPECT_TRUE(inspect.mTarget.IsNearlyEqual(GVector3(200, 120, 60)));
    // The scene's angles replace the title picture's in the camera's table.
    EXPECT_EQ(app->mCameraAngleMgr->GetAngle("a_door"), nullptr);
    const CameraAngle* south = app->mCameraAngleMgr->GetAngle("south");
    ASSERT_NE(south, nullptr);
    ASSERT_NE(app->mCameraAngleMgr->GetAngle("east"), nullptr);
    Frame(*game, 20);
    const GVector3 eye = render::GetCameraEyePos(*game);
    EXPECT_TRUE(eye.IsNearlyEqual(south->GetCameraPosition()));
    // Enter again changes nothing: the game runs.
    game->OnKeyDown(0x0D, 0);
    EXPECT_EQ(Scene::mpCurrentScene, scene);
    // The frame after a change of place is skipped; the next one draws it.
    Frame(*game, 20);

    ModelObject* crate = scene->GetSceneData()->FindModelByNoun(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    const GRect drawn = crate->GetScreenRect();
    ASSERT_TRUE(drawn.IsValid());

    ASSERT_TRUE(game->QuickSave()) << Boxes();
    app->mCameraAngleMgr->CutToCameraAngle("east", false, false);
    Frame(*game, 20);
    EXPECT_FALSE(render::GetCameraEyePos(*game).IsNearlyEqual(eye));
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    Frame(*game, 20);
    Frame(*game, 20);
    ASSERT_TRUE(HasStage());
    scene = Scene::mpCurrentScene;
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(app->mCamera->GetScene(), scene->GetSceneData());
    EXPECT_EQ(scene->GetHook(), app->mCamera);
    EXPECT_TRUE(render::GetCameraEyePos(*game).IsNearlyEqual(eye));
    crate = scene->GetSceneData()->FindModelByNoun(NounTable::GetId("CRATE"));
    ASSERT_NE(crate, nullptr);
    // The scene draws again after the load, shown, with its rectangle and scene: the crate
    // stands where it stood, a click there finds it, and beside it the floor.
    Frame(*game, 20);
    EXPECT_EQ(crate->GetScreenRect(), drawn);
    const GPoint middle((drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2);
    std::string name, second;
    GVector3 hit;
    EXPECT_EQ(scene->GetViewport()->Pick(middle, name, second, hit), Viewport::kPickModel);
    EXPECT_EQ(name, "crate");
    EXPECT_EQ(
        scene->GetViewport()->Pick(GPoint(drawn.left - 40, drawn.bottom + 40), name, second, hit),
        Viewport::kPickMesh);
    EXPECT_EQ(name, "FLOOR");
}

// A save of a running game brings the game view back through the layer manager: the same
// stack of layers, the scene as the view's centre under the captions, one pause button, the
// animator playing through the loaded view, and a click on the crate reaching the scene.
TEST_F(DemoRoomRun, ASaveBringsTheGameViewBackWithItsSceneAndClicksReachIt) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    ActionMgr* actions = app->mActionMgr;
    auto settle = [&] {
        for (int i = 0; i < 200 && actions->GetState() != ActionMgr::kIdle; ++i)
            Frame(*game, 20);
        ASSERT_EQ(actions->GetState(), ActionMgr::kIdle);
    };
    settle();
    Frame(*game, 20);
    auto stack = [&] {
        std::vector<int> types;
        for (const LayerStackEntry& entry : app->mInterfaceMgr->GetLayerStack())
            types.push_back(entry.mLayer == app->mInterfaceMgr->GetPrivateBottomLayer()
                                ? -2
                                : app->mLayerMgr->GetLayerType(entry.mLayer));
        return types;
    };
    auto pauseButtons = [&] {
        int count = 0;
        auto& children = app->mInterfaceMgr->GetGlobalLayer()->GetChildren();
        for (int i = 0; i < children.GetCount(); ++i)
            count += dynamic_cast<PauseButton*>(children.GetAt(i)) != nullptr ? 1 : 0;
        return count;
    };
    const std::vector<int> before = stack();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), kLayerScene);
    const int buttons = pauseButtons();
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        GameLayer* old = FindGameLayer(kLayerScene);
        ASSERT_NE(old, nullptr);
        const std::string file = mGame / (binary ? "view.bin" : "view.txt");
        ASSERT_TRUE(game->SaveGame(file, "view", binary, 0)) << Boxes();
        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        EXPECT_TRUE(game->GetSaveJournal().mSuccess);
        GameLayer* view = FindGameLayer(kLayerScene);
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view, old) << "the load did not make the game view again";
        EXPECT_EQ(stack(), before);
        Scene* scene = Scene::mpCurrentScene;
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(view->GetCenter(), scene);
        EXPECT_TRUE(view->HasChild(scene));
        auto& children = view->GetChildren();
        ASSERT_GT(children.GetCount(), 0);
        // Only the status line of the right-click bar's popper may stand over the captions.
        int captionsAt = -1;
        int sceneAt = -1;
        for (int i = 0; i < children.GetCount(); ++i) {
            captionsAt = children.GetAt(i) == GetCaptionMgr() ? i : captionsAt;
            sceneAt = children.GetAt(i) == scene ? i : sceneAt;
        }
        EXPECT_GE(captionsAt, 0);
        EXPECT_LE(captionsAt, 1);
        EXPECT_LT(captionsAt, sceneAt) << "the captions are not over the scene";
        EXPECT_EQ(app->mAnimator->GetGameLayer(), view);
        EXPECT_EQ(pauseButtons(), buttons);
        Frame(*game, 20);
        Frame(*game, 20);

        // The crate's click goes through the loaded view to the scene and on to the actions.
        ModelObject* crate = scene->GetSceneData()->FindModelByNoun(NounTable::GetId("CRATE"));
        ASSERT_NE(crate, nullptr);
        const GRect drawn = crate->GetScreenRect();
        ASSERT_TRUE(drawn.IsValid());
        const GPoint middle((drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2);
        const std::uint16_t id = actions->GetActionId();
        EXPECT_TRUE(view->OnClick(middle, 0));
        EXPECT_TRUE(actions->GetActionId() != id || VerbChooser::IsOpen())
            << "the click never reached the scene";
        if (VerbChooser::IsOpen())
            VerbChooser::Close();
        settle();
    }
    app->mStageMgr->Shutdown();
}

} // namespace

TEST_F(DemoRoomRun, TheCrateTurnsThroughTheAnimatorAndTheLampCycles) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    DemoRoom* room = game->GetRoom();
    ASSERT_NE(room, nullptr);
    // The crate's turn is a game animation with its options read, played by an animator record.
    auto* spin = dynamic_cast<AnimBase*>(render::GetAnimation(*game, room->GetAnimation()));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->m_SimpleFrames, 8);
    ASSERT_NE(room->GetAnimator(), nullptr);
    EXPECT_EQ(room->GetAnimator()->GetRecords().size(), 1u);

    const AnimatedControl& lamp = room->GetLamp();
    ASSERT_NE(lamp.mSequence, nullptr);
    EXPECT_EQ(lamp.mSequence->GetFrameCount(), 3);
    EXPECT_EQ(lamp.GetRect().GetSize(), GSize(32, 32));
    std::vector<int> cels;
    for (int i = 0; i < 4; ++i) {
        Frame(*game, 1000);
        cels.push_back(lamp.mCurrentFrame);
    }
    EXPECT_EQ(cels, (std::vector<int>{1, 2, 0, 1}));
    for (int i = 0; i < 200 && !room->HasAnimationEnded(); ++i)
        Frame(*game, 20);
    EXPECT_TRUE(room->HasAnimationEnded());
    EXPECT_TRUE(room->GetAnimator()->GetRecords().empty());
}

TEST_F(DemoRoomRun, APlayingRecordAndTheLampComeBackFromASave) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    DemoRoom* room = game->GetRoom();
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 10; ++i)
        Frame(*game, 67);
    Animator* animator = room->GetAnimator();
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(animator->GetRecords().size(), 1u);
    const int id = animator->GetRecords()[0]->mID;
    const int frame = room->GetAnimationFrame();
    ASSERT_GT(frame, 0);
    const int lampFrame = room->GetLamp().mCurrentFrame;
    Cursor* cursor = GetGameCursor();
    ASSERT_NE(cursor, nullptr);
    const int shown = GMouse::Get().GetShowCount();
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    for (int i = 0; i < 200 && !room->HasAnimationEnded(); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(animator->GetRecords().empty());
    Frame(*game, 1000);
    ASSERT_NE(room->GetLamp().mCurrentFrame, lampFrame);

    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    ASSERT_EQ(room->GetAnimator(), animator);
    ASSERT_EQ(animator->GetRecords().size(), 1u);
    const AnimRecord& restored = *animator->GetRecords()[0];
    EXPECT_EQ(restored.mID, id);
    EXPECT_TRUE(restored.IsEngineAnimationPlaying());
    EXPECT_EQ(room->GetAnimationFrame(), frame);
    EXPECT_FALSE(room->HasAnimationEnded());
    EXPECT_EQ(room->GetLamp().mCurrentFrame, lampFrame);
    // The lamp's strip came back as an object of its own, which the lamp took and cycles on.
    ASSERT_NE(room->GetLamp().mSequence, nullptr);
    EXPECT_EQ(room->GetLamp().mSequence->GetFrameCount(), 3);
    Frame(*game, 1000);
    EXPECT_NE(room->GetLamp().mCurrentFrame, lampFrame);
    // The pointer is the game's still, as visible as it was, its painter running again.
    EXPECT_EQ(GetGameCursor(), cursor);
    EXPECT_EQ(GMousePainter::GetCurrent(), cursor);
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown);
    EXPECT_TRUE(GMouse::Get().IsThreadRunning());
    // A record made now takes an id no restored record has.
    ASSERT_TRUE(
        animator->StartAnimationByName("spin", false, GNotification(), false, false, false));
    EXPECT_GT(animator->GetRecords().back()->mID, id);
    animator->StopAllAnimations(0xFFFF, false);
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    // The restored record plays to its end and tells the room, as before the save.
    for (int i = 0; i < 400 && !room->HasAnimationEnded(); ++i)
        Frame(*game, 20);
    EXPECT_TRUE(room->HasAnimationEnded());
    EXPECT_TRUE(animator->GetRecords().empty());
}

// The demo's first room with its crate turning: the game, the room and the animator.
class CrateTurnRun : public DemoRoomRun {
protected:
    // False when the room or the crate's record never came.
    bool StartTheTurn(int ms) {
        game = Start("-window -room");
        room = game != nullptr ? game->GetRoom() : nullptr;
        if (room == nullptr)
            return false;
        for (int at = 0; at < ms; at += 67)
            Frame(*game, 67);
        animator = room->GetAnimator();
        return animator != nullptr;
    }
    GameEngine* game = nullptr;
    DemoRoom* room = nullptr;
    Animator* animator = nullptr;
};

// The animator's records are objects of their own in a save: the animator holds the turning
// crate's record by pointer, and the record keeps its animation by name. The text form shows
// it; the load gives the animator the record again, playing on to its end.
TEST_F(CrateTurnRun, TheCratesRecordIsSavedAsAnObjectTheAnimatorOwns) {
    ASSERT_TRUE(StartTheTurn(670));
    ASSERT_EQ(animator->GetRecords().size(), 1u);
    const std::string file = mGame / "turning.txt";
    ASSERT_TRUE(game->SaveGame(file, "turning", false, 0)) << Boxes();
    const std::string text = ReadBytes(file);
    EXPECT_NE(text.find("[Class:Animator]\r\n@ Version = 2"), std::string::npos);
    EXPECT_NE(text.find("[Class:AnimRecord]\r\n@ Version = 2"), std::string::npos);
    const std::size_t owned = text.find("[Member:Animator:0:mCurAnims]\r\n-autoDelete = 1\r\n"
                                        "-count = 1\r\n0 = ");
    EXPECT_NE(owned, std::string::npos) << "the animator does not hold its record by pointer";
    const std::size_t record = text.find("[Instance:AnimRecord:0]");
    ASSERT_NE(record, std::string::npos);
    EXPECT_NE(text.find("mHandle = SPIN", record), std::string::npos);
    EXPECT_NE(text.find("[Member:AnimRecord:0:mModelNames]\r\n-autoDelete = 1\r\n-count = 1\r\n"
                        "0 = CRATE",
                        record),
              std::string::npos);

    ASSERT_TRUE(game->LoadGame(file)) << Boxes();
    ASSERT_EQ(animator->GetRecords().size(), 1u);
    EXPECT_EQ(AnimRecord::sRuntimeClass.GetInstanceCount(), 1u) << "a record nobody owns";
    EXPECT_TRUE(animator->GetRecords()[0]->IsEngineAnimationPlaying());
    for (int i = 0; i < 400 && !room->HasAnimationEnded(); ++i)
        Frame(*game, 20);
    EXPECT_TRUE(room->HasAnimationEnded());
    EXPECT_TRUE(animator->GetRecords().empty());
    EXPECT_EQ(AnimRecord::sRuntimeClass.GetInstanceCount(), 0u);
}

// The value of a "key = value" line of a text save's block that starts at `from`; empty when
// the block has no such line.
std::string SavedValue(const std::string& text, std::size_t from, const std::string& key) {
    const std::size_t end = text.find("\r\n[Class:", from);
    const std::size_t at = text.find("\r\n" + key + " = ", from);
    if (at == std::string::npos || at > end)
        return "";
    const std::size_t value = at + key.size() + 5;
    return text.substr(value, text.find("\r\n", value) - value);
}

// A text save of the turning crate written again in the animator's first form: the animator's
// version 1, its record's members inside its own data, where the program before records were
// objects of their own wrote them (and without actors). The record's own object stays in the
// save, named by nobody.
std::string InTheAnimatorsFirstForm(std::string text) {
    const std::size_t record = text.find("[Instance:AnimRecord:0]");
    if (record == std::string::npos)
        return "";
    auto value = [&](const char* key) { return SavedValue(text, record, key); };
    const std::string inside =
        "[Member:Animator:0:mCurAnims]\r\n-count = 1\r\n\r\n[Member:Animator:0:0]\r\nmID = " +
        value("mID") + "\r\nmAnimName = " + value("mHandle") + "\r\nframe = " + value("frame") +
        "\r\nmWaitState = " + value("mWaitState") + "\r\nmWaitFidgets = " + value("mWaitFidgets") +
        "\r\n\r\n[Member:Animator:0:mModelNames]\r\n-count = 1\r\n0 = CRATE\r\n\r\n"
        "[Member:Animator:0:mAnimTypes]\r\n-count = 1\r\n0 = " +
        SavedValue(text, text.find("[Member:AnimRecord:0:mAnimTypes]"), "0") +
        "\r\n\r\n[Instance:Animator:0]\r\nmbIsMorph = " + value("mbIsMorph") +
        "\r\nmExtNotify = " + value("mExtNotify") +
        "\r\nmbMoveAllowed = " + value("mbMoveAllowed") + "\r\nmbLoop = " + value("mbLoop") +
        "\r\nmbFromAutoscr = " + value("mbFromAutoscr") +
        "\r\nmAnimStartFrame = " + value("mAnimStartFrame") +
        "\r\nmMorphFrames = " + value("mMorphFrames") + "\r\n";
    const std::string version = "[Class:Animator]\r\n@ Version = 2";
    const std::size_t header = text.find(version);
    const std::size_t from = text.find("[Member:Animator:0:mCurAnims]");
    const std::size_t to = text.find("\r\n[Class:", from);
    if (header == std::string::npos || from == std::string::npos || to == std::string::npos)
        return "";
    text.replace(from, to + 2 - from, inside + "\r\n");
    text.replace(header, version.size(), "[Class:Animator]\r\n@ Version = 1");
    return text;
}

// A save of the animator's first version, with the crate's record inside the animator's data
// (the form the program wrote before records were objects of their own), still loads: the
// record comes back playing on from where it was and tells the room when the turn is over. The
// record object the save also holds, named by nobody, is freed.
TEST_F(CrateTurnRun, AnOlderSaveWithTheCratesRecordInsideTheAnimatorStillLoads) {
    ASSERT_TRUE(StartTheTurn(670));
    ASSERT_EQ(animator->GetRecords().size(), 1u);
    const int id = animator->GetRecords()[0]->mID;
    const int frame = room->GetAnimationFrame();
    ASSERT_GT(frame, 0);
    const std::string file = mGame / "turning.txt";
    ASSERT_TRUE(game->SaveGame(file, "turning", false, 0)) << Boxes();
    const std::string older = InTheAnimatorsFirstForm(ReadBytes(file));
    ASSERT_FALSE(older.empty()) << "the save is not in the form this test rewrites";
    ASSERT_EQ(older.find("[Member:Animator:0:mActors]"), std::string::npos);
    const std::string olderFile = mGame.Write("older.txt", older);
    for (int i = 0; i < 200 && !room->HasAnimationEnded(); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(room->HasAnimationEnded());

    ASSERT_TRUE(game->LoadGame(olderFile)) << Boxes();
    ASSERT_EQ(room->GetAnimator(), animator);
    ASSERT_EQ(animator->GetRecords().size(), 1u) << "the older save's record did not come back";
    EXPECT_EQ(AnimRecord::sRuntimeClass.GetInstanceCount(), 1u) << "a record nobody owns";
    const AnimRecord& restored = *animator->GetRecords()[0];
    EXPECT_EQ(restored.mID, id);
    EXPECT_EQ(restored.mModelNames, std::vector<std::string>{"CRATE"});
    EXPECT_TRUE(restored.IsEngineAnimationPlaying());
    EXPECT_EQ(room->GetAnimationFrame(), frame) << "the turn did not go on from where it was";
    EXPECT_FALSE(room->HasAnimationEnded());
    for (int i = 0; i < 400 && !room->HasAnimationEnded(); ++i)
        Frame(*game, 20);
    EXPECT_TRUE(room->HasAnimationEnded()) << "the restored turn never told the room";
    EXPECT_TRUE(animator->GetRecords().empty());
}

TEST_F(DemoRoomRun, TheRoomPlaysItsAmbientTrackAndAPausingLayerTakesItAway) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    SoundTrackMgr* tracks = GetSoundTrackMgr();
    ASSERT_NE(tracks, nullptr);
    ASSERT_NE(tracks->FindRunningTrack(DemoRoom::kAmbientTrack), nullptr);
    bool hum = false;
    for (int i = 0; i < 50 && !hum; ++i) {
        Frame(*game, 20);
        hum = game->m_SoundMgr->FindSoundByName("hum.wav") != 0;
    }
    EXPECT_TRUE(hum) << "the track's first sound plays through the engine's sound manager";
    Layer pause(GetScreenRect());
    pause.Push(0);
    EXPECT_EQ(tracks->FindRunningTrack(DemoRoom::kAmbientTrack), nullptr);
    Frame(*game, 20);
    pause.Pop();
    EXPECT_NE(tracks->FindRunningTrack(DemoRoom::kAmbientTrack), nullptr);
}

namespace {

// The crate's box on the floor, where the ego must never stand.
bool InsideCrate(const GVector3& p) {
    return std::fabs(p.x - 256.0f) < 24.0f && std::fabs(p.z - 300.0f) < 24.0f;
}

// A new game, past its first time block's card (each `frame` moves the clock on), in the
// cellar; the cellar's scene in `scene` and its ego, or null when the cellar never came.
Actor* StartInTheCellar(GameEngine& game, Scene*& scene, const std::function<void()>& frame) {
    if (!PlayIntoANewGame(*game.GetApp(), frame))
        return nullptr;
    scene = Scene::mpCurrentScene;
    return scene != nullptr ? scene->GetSceneData()->GetEgo() : nullptr;
}

} // namespace

// A Ctrl-click on Wren, pressed with the mouse and Ctrl as the player presses them, is refused
// while she walks (no action running): nothing is inspected and she walks on; once she stands,
// the same click inspects her (she speaks her line, still speaking as the game ends).
TEST_F(DemoRoomRun, ACtrlClickOnWrenIsRefusedWhileSheWalks) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    Actor* ego = StartInTheCellar(*game, scene, [&] { Frame(*game, 250); });
    ASSERT_NE(ego, nullptr);
    App& app = *game->GetApp();
    SettleActions(*game);
    Frame(*game, 33);
    const auto pointOnHer = [&] { return PointOn(*game, *ego); };
    const auto ctrlClick = [&](GPoint at) { CtrlClick(*game, at); };
    const ActorWalker& walker = *ego->mpWalkerMgr;
    const int wren = NounTable::GetId("WREN"), inspect = VerbTable::GetId("INSPECT");
    const auto inspecting = [&] {
        const NVCAction& action = app.mActionMgr->GetCurrentAction();
        return action.mNoun == wren && action.mVerb == inspect;
    };

    // Walking: refused. She walks a few steps towards the middle of the room by a script of the
    // global layer, so no action runs that would keep the inspection out anyway.
    ASSERT_EQ(walker.GetState(), ActorWalker::kIdle);
    const GVector3 from = walker.GetPosition();
    const GVector3 toward = GVector3(256, 0, 256) - from;
    const float length = std::hypot(toward.x, toward.z);
    ASSERT_GT(length, 60.0f);
    char walk[96];
    std::snprintf(walk, sizeof walk, "WalkToXZ(\"WREN\", %.1f, %.1f);",
                  static_cast<double>(from.x + toward.x * 60.0f / length),
                  static_cast<double>(from.z + toward.z * 60.0f / length));
    ASSERT_TRUE(app.mVexilEngine->RunCommand("Stroll", walk, nullptr,
                                             app.mInterfaceMgr->GetPausingGlobalLayer()));
    for (int i = 0; i < 30 && walker.GetState() == ActorWalker::kIdle; ++i)
        Frame(*game, 33);
    ASSERT_NE(walker.GetState(), ActorWalker::kIdle);
    Frame(*game, 33);
    ASSERT_EQ(app.mActionMgr->GetState(), ActionMgr::kIdle);
    ASSERT_TRUE(app.mGameState->IsIdle());
    std::optional<GPoint> at = pointOnHer();
    ASSERT_TRUE(at.has_value()) << "she is nowhere on the screen";
    ctrlClick(*at);
    EXPECT_FALSE(inspecting()) << "inspected while she walked";
    EXPECT_NE(walker.GetState(), ActorWalker::kIdle) << "the click stopped her walk";

    // Standing again: inspected.
    for (int i = 0; i < 300 && walker.GetState() != ActorWalker::kIdle; ++i)
        Frame(*game, 33);
    ASSERT_EQ(walker.GetState(), ActorWalker::kIdle);
    Frame(*game, 33);
    at = pointOnHer();
    ASSERT_TRUE(at.has_value()) << "she is nowhere on the screen";
    ctrlClick(*at);
    EXPECT_TRUE(inspecting()) << "not inspected while she stood";
}

// The script's screen shots are named by the game's text in the player's language and numbered
// on; ScreenShot writes the frame drawn last and ScreenShotFront what the window shows, both
// the game's screen size.
TEST_F(DemoRoomRun, ScreenShotsTakeTheLocalizedNameFromEitherBuffer) {
    mGame.Write("tq5.ini", "[App]\r\nLanguage = German\r\nSave Game Path = " + mGame.Path() +
                               "\r\nScreen Shot Path = " + mGame.Path() + "/\r\n");
    mGame.Write("stringsG.txt", "ScreenShotBase = Bildschirmfoto\r\n");
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 3; ++i)
        Frame(*game, 20);
    ASSERT_TRUE(
        game->GetApp()->mVexilEngine->RunCommand("Shots", "ScreenShot(); ScreenShotFront();"));
    Frame(*game, 20);
    const GRect screen = GetScreenRect();
    for (const char* name : {"Bildschirmfoto_000.png", "Bildschirmfoto_001.png"}) {
        SCOPED_TRACE(name);
        const std::string png = ReadBytes(mGame / name);
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 4), "\x89PNG");
        const auto word = [&](std::size_t at) {
            return (static_cast<unsigned char>(png[at]) << 24) |
                   (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) |
                   static_cast<unsigned char>(png[at + 3]);
        };
        EXPECT_EQ(word(16), screen.right - screen.left);
        EXPECT_EQ(word(20), screen.bottom - screen.top);
    }
}

// A script that swaps the cellar's geometry for another keeps what the story hid: the wall it
// hid stays hidden in the new geometry, the walls it left stay shown.
TEST_F(DemoRoomRun, ASwappedGeometryKeepsTheMeshesTheStoryHid) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    ASSERT_NE(StartInTheCellar(*game, scene, [&] { Frame(*game, 250); }), nullptr);
    App& app = *game->GetApp();
    SettleActions(*game);
    const std::uint32_t before = scene->GetSceneData()->mCurScene;
    ASSERT_TRUE(app.mActionMgr->ExecuteVexilCommand("HideSceneModel(\"WALL_N\"); "
                                                    "SetScene(\"room\");",
                                                    false, nullptr));
    SettleActions(*game);
    const std::uint32_t after = scene->GetSceneData()->mCurScene;
    ASSERT_NE(after, before);
    EXPECT_FALSE(render::IsSceneModelVisible(*game, after, "WALL_N"));
    for (const char* shown : {"WALL_S", "WALL_E", "FLOOR"})
        EXPECT_TRUE(render::IsSceneModelVisible(*game, after, shown)) << shown;
}

// The ego of the cellar is built from its record, dressed from "characters.txt", placed at the
// door and updated by the animator; its map blocks the crate.
TEST_F(DemoRoomRun, ANewGameHasTheEgoAtTheDoorOnAMapThatBlocksTheCrate) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    Actor* ego = StartInTheCellar(*game, scene, [&] { Frame(*game, 250); });
    ASSERT_NE(ego, nullptr);
    EXPECT_EQ(ego->mName, "ego");
    EXPECT_EQ(ego->mNoun, NounTable::GetId("WREN"));
    EXPECT_TRUE(ego->mHasCharacter);
    EXPECT_NE(ego->mHandle, 0u);
    EXPECT_EQ(game->GetApp()->mAnimator->FindActorByNoun(ego->mNoun), ego);
    ASSERT_NE(ego->mpWalkerMgr, nullptr);
    EXPECT_TRUE(ego->mpWalkerMgr->CanWalk());
    const GVector3 at = ego->mpWalkerMgr->GetPosition();
    EXPECT_NEAR(at.x, 256.0f, 1.0f);
    EXPECT_NEAR(at.z, 40.0f, 1.0f);
    Collision* map = scene->GetSceneData()->GetWalkWorld()->GetCollision();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsWalkable(GVector3(256, 0, 300)));
    EXPECT_FALSE(map->IsWalkable(GVector3(4, 0, 256)));
    EXPECT_TRUE(map->IsWalkable(GVector3(256, 0, 440)));
    EXPECT_TRUE(map->IsWalkable(at));
}

// The ego's face is composed on its model's face texture from the demo's face images: the
// eyes glancing left by a pixel and a third, the mouth wide open, the lids shut over both
// eyes and open again. To make the picture again after a deliberate change:
//   TQ5_WRITE_FACE_GOLDEN=1 build/test/tests/test_app --gtest_filter='*ComposedFace*'
// writes tests/app/golden/ego_face.png; look at it before committing it.
TEST_F(DemoRoomRun, TheEgosComposedFaceTextureMatchesTheCommittedPicture) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    Actor* ego = StartInTheCellar(*game, scene, [&] { Frame(*game, 250); });
    ASSERT_NE(ego, nullptr);
    ActorFace* face = ego->GetFace();
    ASSERT_NE(face, nullptr) << "the ego has no face";
    render::GModel* model = render::GetModel(*game, ego->mHandle);
    ASSERT_NE(model, nullptr);
    EXPECT_STRCASEEQ(
        model->GetGroup(face->GetMeshIndex(), face->GetGroupIndex())->m_TextureName.c_str(),
        "ego!Face");
    // Whatever the face did in the first frames, every part is set here.
    face->GetEyes().SetJitterDisabled(true);
    face->GetEyes().SetEyeOffsets(GFloatPoint(-1.3f, 0.0f), GFloatPoint(-1.3f, 0.0f), true);
    face->RestorePartSprite(kFaceEyelids);
    face->SetMouth("Mouth03");
    face->UpdateTexture(true);
    const auto shot = [&](const std::string& name) {
        render::GTexture* texture = render::GetTexture(*game, face->GetFaceTexture());
        GSurface* surface = texture != nullptr ? texture->GetSurface(0) : nullptr;
        const std::string path = mGame.Path() + "/" + name;
        return surface != nullptr && surface->SaveImage(path.c_str(), kImagePng, 0)
                   ? ReadBytes(path)
                   : std::string();
    };
    const std::string open = shot("open.png");
    ASSERT_FALSE(open.empty());
    const std::string golden = std::string(TQ5_SOURCE_DIR) + "/tests/app/golden/ego_face.png";
    if (std::getenv("TQ5_WRITE_FACE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << open;
        GTEST_SKIP() << "wrote " << golden;
    }
    const auto pixels = [](const std::string& png) {
        GImageFileReader reader(png.data(), png.size(), "png");
        const std::size_t row = static_cast<std::size_t>(reader.GetWidth()) * 3;
        std::string rows, buffer(row, '\0');
        for (int y = 0; y < reader.GetHeight(); ++y)
            rows.append(reinterpret_cast<const char*>(
                            reader.NextRow(reinterpret_cast<std::uint8_t*>(buffer.data()))),
                        row);
        return std::to_string(reader.GetWidth()) + "x" + std::to_string(reader.GetHeight()) + rows;
    };
    EXPECT_TRUE(pixels(open) == pixels(ReadBytes(golden)))
        << "the composed face is in " << mGame.Path() << "/open.png";

    // Shut lids cover the eyes; opened again, the face is the same as before.
    face->ShowPartSprite(kFaceEyelids, 0, "ego_lids_shut", nullptr);
    face->UpdateTexture(false);
    EXPECT_FALSE(pixels(shot("shut.png")) == pixels(open));
    face->RestorePartSprite(kFaceEyelids);
    face->UpdateTexture(false);
    EXPECT_TRUE(pixels(shot("reopened.png")) == pixels(open));
}

// A click on the floor behind the crate walks the ego round it, never through it, to the
// clicked point; a quick save and load keep the ego where it stopped.
TEST_F(DemoRoomRun, AFloorClickBehindTheCrateWalksTheEgoRoundItAndASaveKeepsItThere) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    Actor* ego = StartInTheCellar(*game, scene, [&] { Frame(*game, 250); });
    ASSERT_NE(ego, nullptr);
    Frame(*game, 33);
    const GVector3 goal(256.0f, 0.0f, 440.0f);
    ASSERT_TRUE(scene->HandleClick(GPoint(320, 200), 0, "FLOOR", goal));
    const ActorWalker& walker = *ego->mpWalkerMgr;
    // The walk starts once the ego's idle fidget has stopped.
    for (int i = 0; i < 5 && walker.GetState() == ActorWalker::kIdle; ++i)
        Frame(*game, 33);
    EXPECT_NE(walker.GetState(), ActorWalker::kIdle);
    int frames = 0;
    for (; walker.GetState() != ActorWalker::kIdle && frames < 1500; ++frames) {
        Frame(*game, 33);
        ASSERT_FALSE(InsideCrate(walker.GetPosition())) << "frame " << frames;
    }
    ASSERT_EQ(walker.GetState(), ActorWalker::kIdle) << "still walking";
    const GVector3 stopped = walker.GetPosition();
    EXPECT_LT(std::hypot(stopped.x - goal.x, stopped.z - goal.z), 24.0f)
        << stopped.x << "," << stopped.z;

    ASSERT_TRUE(game->QuickSave()) << Boxes();
    ASSERT_TRUE(scene->HandleClick(GPoint(320, 200), 0, "FLOOR", GVector3(100, 0, 100)));
    for (int i = 0; i < 20; ++i)
        Frame(*game, 33);
    EXPECT_FALSE(ego->mpWalkerMgr->GetPosition().IsNearlyEqual(stopped));
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    Frame(*game, 33);
    scene = Scene::mpCurrentScene;
    ASSERT_NE(scene, nullptr);
    ego = scene->GetSceneData()->GetEgo();
    ASSERT_NE(ego, nullptr);
    ASSERT_NE(ego->mpWalkerMgr, nullptr);
    EXPECT_TRUE(ego->mpWalkerMgr->GetPosition().IsNearlyEqual(stopped))
        << ego->mpWalkerMgr->GetPosition().x << "," << ego->mpWalkerMgr->GetPosition().z;
    EXPECT_EQ(game->GetApp()->mAnimator->FindActorByNoun(ego->mNoun), ego);
    EXPECT_TRUE(ego->mHasCharacter);
    EXPECT_TRUE(ego->mpWalkerMgr->CanWalk());
    Collision* map = scene->GetSceneData()->GetWalkWorld()->GetCollision();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsWalkable(GVector3(256, 0, 300)));
}

// The cellar's walk map as the current scene holds it now.
Collision* CellarMap() {
    Scene* scene = Scene::mpCurrentScene;
    SceneWalkWorld* world = scene != nullptr ? scene->GetSceneData()->GetWalkWorld() : nullptr;
    return world != nullptr ? world->GetCollision() : nullptr;
}

// A script blocks the crate on the walk map; after a save and a load in either form, the same
// script frees it again: the block came back under the crate's name.
TEST_F(DemoRoomRun, AModelAScriptBlockedIsFreedByTheScriptAfterALoad) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    ASSERT_NE(StartInTheCellar(*game, scene, [&] { Frame(*game, 250); }), nullptr);
    ActionMgr* actions = game->GetApp()->mActionMgr;
    const auto run = [&](const char* command) {
        EXPECT_TRUE(actions->ExecuteVexilCommand(command, false, nullptr)) << command;
        for (int i = 0; i < 5; ++i)
            Frame(*game, 33);
    };
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        run("WalkerBoundaryBlockModel(\"crate\");");
        ASSERT_NE(CellarMap(), nullptr);
        ASSERT_EQ(CellarMap()->GetModelBlocks().size(), 1u);
        const std::string file = mGame / (binary ? "block.bin" : "block.txt");
        ASSERT_TRUE(game->SaveGame(file, "block", binary, 0)) << Boxes();
        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        Frame(*game, 33);
        ASSERT_NE(CellarMap(), nullptr);
        ASSERT_EQ(CellarMap()->GetModelBlocks().size(), 1u) << "the block was lost";
        run("WalkerBoundaryUnblockModel(\"crate\");");
        EXPECT_TRUE(CellarMap()->GetModelBlocks().empty()) << "the crate stays blocked";
    }
}

// A script that sets the walk map anew puts a fresh map in place of the old one: what scripts
// blocked on the old map does not carry over, and the scene names the new map.
TEST_F(DemoRoomRun, SetBoundaryMapPutsAFreshMapInPlaceOfTheOld) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    ASSERT_NE(StartInTheCellar(*game, scene, [&] { Frame(*game, 250); }), nullptr);
    ActionMgr* actions = game->GetApp()->mActionMgr;
    const auto run = [&](const char* command) {
        EXPECT_TRUE(actions->ExecuteVexilCommand(command, false, nullptr)) << command;
        for (int i = 0; i < 5; ++i)
            Frame(*game, 33);
    };
    run("WalkerBoundaryBlockModel(\"crate\");");
    ASSERT_NE(CellarMap(), nullptr);
    ASSERT_EQ(CellarMap()->GetModelBlocks().size(), 1u);
    const SceneData& data = *scene->GetSceneData();
    char command[256];
    std::snprintf(command, sizeof command, "SetBoundaryMap(\"%s\", %f, %f, %f, %f);",
                  data.mBoundaryMapName.c_str(), data.mBoundWorldSize.x, data.mBoundWorldSize.y,
                  data.mBoundWorldOffset.x, data.mBoundWorldOffset.y);
    run(command);
    ASSERT_NE(CellarMap(), nullptr);
    EXPECT_TRUE(CellarMap()->GetModelBlocks().empty()) << "the old map's block carried over";
    // The crate, blocked by the map's own picture, stays blocked.
    EXPECT_FALSE(CellarMap()->IsWalkable(GVector3(256, 0, 300)));
}

namespace {

// The autoscripts acting on the actor that run (or stand paused) now.
int RunningScriptsOf(const Actor* actor) {
    int count = 0;
    for (const auto& [address, record] : AutoScript::sRuntimeClass.GetInstances()) {
        const auto* script = static_cast<const AutoScript*>(address);
        if (script->mpActorParent == actor && (script->IsRunning() || script->IsPaused()))
            ++count;
    }
    return count;
}

} // namespace

// The ego idles by her fidget's autoscript: she stands a few seconds, then rises on her toes.
// Saved in either form while she waits and while she rises, the load gives her fidget back its
// idle as her one running autoscript, and she rises on her toes again.
TEST_F(DemoRoomRun, TheEgosIdleComesBackFromASaveAsHerOneRunningAutoscript) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    ASSERT_NE(StartInTheCellar(*game, scene, [&] { Frame(*game, 250); }), nullptr);
    Animator* animator = GetApp()->mAnimator;
    auto ego = [] { return Scene::mpCurrentScene->GetSceneData()->GetEgo(); };
    auto rising = [&] {
        const AnimRecord* record = animator->FindAnimRecord(*ego());
        const render::GAnimation* anim =
            record != nullptr ? render::GetAnimation(*game, record->mHandle) : nullptr;
        return anim != nullptr && IsEqualNoCase(anim->GetName(), "EGO_FIDGET");
    };
    // Frames until the ego rises (or stops rising), 12 s at most; false when she never did.
    auto until = [&](bool rises) {
        for (int ms = 0; ms < 12000; ms += 100) {
            if (rising() == rises)
                return true;
            Frame(*game, 100);
        }
        return rising() == rises;
    };
    Frame(*game, 100);
    ASSERT_EQ(RunningScriptsOf(ego()), 1);
    for (const bool binary : {false, true}) {
        for (const bool midRise : {false, true}) {
            SCOPED_TRACE(std::string(binary ? "binary" : "text") +
                         (midRise ? ", saved while she rises" : ", saved while she waits"));
            ASSERT_TRUE(until(midRise));
            ASSERT_EQ(ego()->mState, Actor::kStateFidget) << "she idles at the save";
            const std::string file = mGame / (binary ? "idle.tq5" : "idle.txt");
            ASSERT_TRUE(game->SaveGame(file, "idle", binary, 0)) << Boxes();
            ASSERT_TRUE(game->LoadGame(file)) << Boxes();
            ASSERT_TRUE(game->GetLoadJournal().mSuccess);
            Actor* loaded = ego();
            ASSERT_NE(loaded, nullptr);
            ActorFidget* fidgets = loaded->GetFidgetMgr();
            ASSERT_NE(fidgets, nullptr);
            EXPECT_EQ(loaded->mState, Actor::kStateFidget);
            ASSERT_NE(fidgets->GetPlayingScript(), nullptr);
            EXPECT_EQ(fidgets->GetPlayingScript(), fidgets->GetScript(ActorFidget::kKindIdle));
            EXPECT_TRUE(fidgets->GetPlayingScript()->IsRunning());
            EXPECT_EQ(RunningScriptsOf(loaded), 1);
            EXPECT_EQ(rising(), midRise) << "the rise was not brought back as it was saved";
            // She goes on: the rise ends, and after the next wait she rises again.
            ASSERT_TRUE(until(false));
            ASSERT_TRUE(until(true)) << "the loaded idle never rose again";
            EXPECT_EQ(RunningScriptsOf(loaded), 1);
        }
    }
    GetApp()->mStageMgr->Shutdown();
}

// A floor click while the ego rises on her toes walks her at once: her idle is stopped, its
// animation goes, and her models blend out of the rise into the start of her walk where she
// stands. Her walk drives her heading model, which gives her heading, and she arrives.
TEST_F(DemoRoomRun, AClickWhileTheEgoRisesBlendsHerIntoHerWalkAtOnce) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    Actor* ego = StartInTheCellar(*game, scene, [&] { Frame(*game, 250); });
    ASSERT_NE(ego, nullptr);
    Animator* animator = GetApp()->mAnimator;
    auto* figure = dynamic_cast<ModelWalkFigure*>(ego->mpWalkerMgr->GetFigure());
    ASSERT_NE(figure, nullptr);
    EXPECT_NE(figure->GetHeadingModel(), 0u) << "the ego has no heading model";
    for (int ms = 0; ms < 12000 && animator->FindAnimRecord(*ego) == nullptr; ms += 33)
        Frame(*game, 33);
    ASSERT_NE(animator->FindAnimRecord(*ego), nullptr) << "she never rose";
    Frame(*game, 100);
    const GVector3 before = ego->mpWalkerMgr->GetPosition();
    const GVector3 goal(200.0f, 0.0f, 150.0f);
    ASSERT_TRUE(scene->HandleClick(GPoint(320, 200), 0, "FLOOR", goal));
    const ActorWalker& walker = *ego->mpWalkerMgr;
    EXPECT_EQ(walker.GetState(), ActorWalker::kBlendIn);
    EXPECT_TRUE(figure->IsBlending());
    EXPECT_EQ(animator->FindAnimRecord(*ego), nullptr) << "the rise still plays";
    EXPECT_LT(std::hypot(walker.GetPosition().x - before.x, walker.GetPosition().z - before.z),
              1e-2f)
        << "the blend moved her";
    bool headingModelUsed = false;
    int frames = 0;
    for (; walker.GetState() != ActorWalker::kIdle && frames < 1500; ++frames) {
        Frame(*game, 33);
        headingModelUsed = headingModelUsed || figure->IsHeadingModelUsed();
        if (walker.GetState() != ActorWalker::kIdle) {
            ASSERT_EQ(ego->GetFidgetState(), ActorFidget::kNone) << "frame " << frames;
        }
    }
    ASSERT_EQ(walker.GetState(), ActorWalker::kIdle) << "still walking";
    EXPECT_TRUE(headingModelUsed);
    const GVector3 stopped = walker.GetPosition();
    EXPECT_LT(std::hypot(stopped.x - goal.x, stopped.z - goal.z), 24.0f)
        << stopped.x << "," << stopped.z;
    GetApp()->mStageMgr->Shutdown();
}

// A Ctrl-click on the crate inspects it: the ego first walks to the spot in front of it, and
// only when that walk ends does the action go on to its script and finish.
TEST_F(DemoRoomRun, AnInspectOfTheCrateWalksTheEgoThereBeforeItsScriptRuns) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    Actor* ego = StartInTheCellar(*game, scene, [&] { Frame(*game, 250); });
    ASSERT_NE(ego, nullptr);
    ActionMgr* actions = GetActionMgr();
    ASSERT_NE(actions, nullptr);
    Frame(*game, 33);
    const Position* spot = scene->GetPosition("crate_spot");
    ASSERT_NE(spot, nullptr);
    ASSERT_TRUE(scene->HandleClick(GPoint(320, 200), Scene::kFlagCtrl, "crate", GVector3()));
    const ActorWalker& walker = *ego->mpWalkerMgr;
    // The walk starts once the ego's idle fidget has stopped.
    for (int i = 0; i < 5 && walker.GetState() == ActorWalker::kIdle; ++i)
        Frame(*game, 33);
    ASSERT_NE(walker.GetState(), ActorWalker::kIdle);
    ASSERT_EQ(actions->GetState(), ActionMgr::kApproaching);
    EXPECT_EQ(actions->GetCurrentAction().mNoun, NounTable::GetId("CRATE"));
    int frames = 0;
    for (; walker.GetState() != ActorWalker::kIdle && frames < 1500; ++frames) {
        ASSERT_EQ(actions->GetState(), ActionMgr::kApproaching) << "frame " << frames;
        Frame(*game, 33);
    }
    ASSERT_EQ(walker.GetState(), ActorWalker::kIdle) << "still walking";
    EXPECT_GT(frames, 10);
    const GVector3 at = walker.GetPosition();
    EXPECT_LT(std::hypot(at.x - spot->mPosition.x, at.z - spot->mPosition.z), 24.0f)
        << at.x << "," << at.z;
    for (int i = 0; i < 5 && actions->GetState() != ActionMgr::kIdle; ++i)
        Frame(*game, 33);
    EXPECT_EQ(actions->GetState(), ActionMgr::kIdle);
    EXPECT_EQ(actions->GetCurrentAction().mNoun, 0);
}

namespace {

// Sets the value of a key within one section of a text save.
void SetSavedValue(std::string& text, const std::string& section, const std::string& key,
                   const std::string& value) {
    const std::size_t at = text.find("[" + section + "]");
    ASSERT_NE(at, std::string::npos) << section;
    const std::size_t line = text.find("\n" + key + " = ", at);
    ASSERT_NE(line, std::string::npos) << key;
    const std::size_t start = line + key.size() + 4;
    text.replace(start, text.find('\n', start) - start, value);
}

} // namespace

// Each controller is saved as an object of its own class that the camera's stack names. A
// damaged stack still loads with the player's controller at the bottom, a controller named twice
// is taken once, and a popper is made again only for a controller the load made.
TEST_F(DemoRoomRun, DamagedSavedControllerStacksKeepThePlayersControllerAndDropStrayPoppers) {
    GameEngine* game = StartGliding();
    ASSERT_NE(game, nullptr);
    Camera* camera = game->GetApp()->mCamera;
    game->GetApp()->mCameraAngleMgr->CutToCameraAngle("c_crate", false, false);
    game->OnKeyDown('1', 0);
    ASSERT_EQ(camera->GetControllerCount(), 2u);
    camera->AddPopper(
        std::make_unique<CameraControllerPopper>(*camera, camera->GetTopController()));
    const std::string file = mGame / "stack.txt";
    ASSERT_TRUE(game->SaveGame(file, "stack", false, 0)) << Boxes();
    const std::string saved = ReadBytes(file);
    ASSERT_NE(saved.find("[Class:GlideController]"), std::string::npos);
    ASSERT_NE(saved.find("[Class:UserCameraController]"), std::string::npos);
    std::string glideRef;
    {
        const std::size_t at = saved.find("[Member:Camera:0:mOwnedStack-1]");
        ASSERT_NE(at, std::string::npos);
        const std::size_t value = saved.find("mController = ", at) + 14;
        glideRef = saved.substr(value, saved.find('\n', value) - value);
    }
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        std::string value;
        std::size_t poppers;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"as saved", "", "", "", 1},
             {"no player's controller", "Member:Camera:0:mOwnedStack-0", "mController", "\"\"", 1},
             {"the glide named twice", "Member:Camera:0:mOwnedStack-0", "mController", glideRef, 0},
             {"a popper naming a popped controller", "Member:Camera:0:mControllerPoppers", "0", "5",
              0},
             {"more controllers counted than saved", "Member:Camera:0:mOwnedStack", "-count", "9",
              1},
         }) {
        SCOPED_TRACE(c.what);
        std::string text = saved;
        if (*c.section != '\0')
            SetSavedValue(text, c.section, c.key, c.value);
        mGame.Write("damaged.txt", text);
        game->LoadGame(mGame / "damaged.txt");
        ASSERT_EQ(camera->GetControllerCount(), 2u);
        EXPECT_NE(dynamic_cast<UserSceneController*>(camera->GetController(0)), nullptr);
        const auto* glide = dynamic_cast<GlideController*>(camera->GetTopController());
        ASSERT_NE(glide, nullptr);
        EXPECT_FALSE(glide->IsDone());
        EXPECT_EQ(camera->GetPopperCount(), c.poppers);
        camera->RunPoppers();
        EXPECT_EQ(camera->GetControllerCount(), 2u - c.poppers);
    }
}

// An inspection under way comes back from a save, in either form, as an inspection that ends
// on its angle.
TEST_F(DemoRoomRun, AnInspectionInASaveComesBackAsAnInspection) {
    GameEngine* game = StartGliding();
    ASSERT_NE(game, nullptr);
    Camera* camera = game->GetApp()->mCamera;
    CameraAngleMgr* angles = game->GetApp()->mCameraAngleMgr;
    const CameraAngle door = *angles->GetAngle("a_door");
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        angles->CutToCameraAngle("c_crate", false, false);
        Frame(*game, 20);
        camera->InspectAngle(nullptr, door, GNotification());
        Frame(*game, 20);
        ASSERT_NE(dynamic_cast<InspectGlideController*>(camera->GetTopController()), nullptr);
        const std::string file = mGame / (binary ? "inspect.bin" : "inspect.txt");
        ASSERT_TRUE(game->SaveGame(file, "inspect", binary, 0)) << Boxes();
        for (int i = 0; i < 400 && camera->GetControllerCount() > 1; ++i)
            Frame(*game, 20);
        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        ASSERT_EQ(camera->GetControllerCount(), 2u);
        EXPECT_NE(dynamic_cast<InspectGlideController*>(camera->GetTopController()), nullptr);
        for (int i = 0; i < 400 && camera->GetControllerCount() > 1; ++i)
            Frame(*game, 20);
        EXPECT_EQ(camera->GetControllerCount(), 1u);
        EXPECT_TRUE(camera->GetAppliedAngle().IsEqual(door));
    }
}

// Standing still in the cellar, the ego remarks on the crate: her idle's line plays through the
// dialogue manager, its caption shows in her colour from "fontcolor.txt" and goes a second
// after the line ends.
TEST_F(DemoRoomRun, TheEgoStandingStillSpeaksALineWhoseCaptionIsInHerColour) {
    GameEngine* game = StartWithCaptions();
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    Actor* ego = StartInTheCellar(*game, scene, [&] { Frame(*game, 250); });
    ASSERT_NE(ego, nullptr);
    CaptionMgr* captions = GetCaptionMgr();
    DialogueMgr* dialogue = GetDialogueMgr();
    ASSERT_NE(captions, nullptr);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_TRUE(captions->IsEnabled());
    int ms = 0;
    EXPECT_EQ(ego->GetFidgetState(), ActorFidget::kIdle) << "the ego does not idle";
    for (; ms < 20000 && captions->GetCaptions().empty(); ms += 100)
        Frame(*game, 100);
    ASSERT_EQ(captions->GetCaptions().size(), 1u) << "no caption after " << ms << " ms";
    const Caption& caption = *captions->GetCaptions().front();
    EXPECT_EQ(caption.mText, "Something keeps knocking inside that crate.");
    ASSERT_NE(caption.mFont, nullptr);
    EXPECT_EQ(caption.mFont->GetName(), "f_lime");
    ASSERT_EQ(dialogue->GetLines().size(), 1u);
    EXPECT_TRUE(EqualNoCase(dialogue->GetLines().front()->mLine, "Ecse0000001"));
    EXPECT_EQ(dialogue->GetLines().front()->mActor, ego);
    EXPECT_FALSE(dialogue->GetLines().front()->mbDoFidgets) << "an idle's line keeps the idle";
    for (ms = 0; ms < 10000 && !dialogue->GetLines().empty(); ms += 100)
        Frame(*game, 100);
    ASSERT_TRUE(dialogue->GetLines().empty()) << "the line never ended";
    EXPECT_EQ(captions->GetCaptions().size(), 1u) << "the caption outlives its line by a second";
    for (int i = 0; i < 12; ++i)
        Frame(*game, 100);
    EXPECT_TRUE(captions->GetCaptions().empty());
}

namespace {

// Writes down the interface's state messages.
struct StateRecorder : BroadcastTarget {
    void OnStateMessage(int state) override {
        if (state == 5 || state == 6 || state == 9 || state == 10)
            codes.push_back(state);
    }
    std::vector<int> codes;
};

// A dialogue line made as the tools make them: a silent voice, its speaker, its caption and a
// cue at its last frame.
std::string LineFile(const char* speaker, const char* caption) {
    return std::string("[HEADER]\n20\n[SOUNDS]\n1\n0,silence,100\n[TQ5]\n3\n0,SPEAKER,") + speaker +
           "\n1,CAPTION," + caption + "\n19,DIALOGUECUE\n";
}

} // namespace

// A conversation in the cellar with the ego as its listener: she takes on its talk and listen
// fidgets, three lines play one after another (the speaker asked for her talk fidget while she
// speaks, each caption in its speaker's colour), and ending gives her own fidgets back; the
// interface hears 5, then 9 and 10 around the run, then 6.
TEST_F(DemoRoomRun, AConversationPlaysThreeLinesWithTheSpeakersFidgetsAndItsStateMessages) {
    mGame.Write("tq5.ini",
                "[App]\r\nSave Game Path = " + mGame.Path() + "\r\n[Engine]\r\nCaptions = 1\r\n");
    WaveFormat format;
    ASSERT_TRUE(
        WriteFileBytes(mGame / "silence.wav", MakeWave(format, MakeTone(format, 440, 22050, 0.0))));
    mGame.Write("Ecse0000008.yak", LineFile("WREN", "One."));
    mGame.Write("Ecse0000009.yak", LineFile("CRATE", "Two."));
    mGame.Write("Ecse000000A.yak", LineFile("WREN", "Three."));
    mGame.Write("talk.gas", "WAIT 1 0\nLOOP\n");
    mGame.Write("listen.gas", "WAIT 2 0\nLOOP\n");
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    Actor* ego = StartInTheCellar(*game, scene, [&] { Frame(*game, 250); });
    ASSERT_NE(ego, nullptr);
    App* app = game->GetApp();
    DialogueMgr* dialogue = GetDialogueMgr();
    CaptionMgr* captions = GetCaptionMgr();
    ASSERT_NE(dialogue, nullptr);
    ASSERT_NE(Stage::mpCurrentStage, nullptr);
    ConversationMgr* conversations = Stage::mpCurrentStage->mConversations;
    ASSERT_NE(conversations, nullptr);
    {
        auto data = std::make_unique<ConversationData>("crate_talk");
        SifListener listener;
        listener.dialogue = "crate_talk";
        listener.actor = ego->mNoun;
        listener.talk = "talk.gas";
        listener.listen = "listen.gas";
        data->AddListener(listener);
        conversations->mConvMap["crate_talk"] = std::move(data);
    }
    // The cellar's entering action ends first (an action's end would end the conversation).
    for (int i = 0; i < 100 && !app->mActionMgr->CanStartAction(); ++i)
        Frame(*game, 50);
    ASSERT_TRUE(app->mActionMgr->CanStartAction());
    StateRecorder states;
    app->mInterfaceMgr->GetGlobalLayer()->AddBroadcastTarget(&states);
    struct Waiter : GNotifyTarget {
        void Notify(int code) override { codes.push_back(code); }
        std::vector<int> codes;
    } waiter;

    ASSERT_TRUE(dialogue->SetConversation("crate_talk", GNotification(&waiter, 1)));
    for (int i = 0; i < 50 && waiter.codes.empty(); ++i)
        Frame(*game, 50);
    ASSERT_EQ(waiter.codes, std::vector<int>{1}) << "the listener never came in";
    EXPECT_EQ(ego->GetFidgetState(), ActorFidget::kListen);
    ASSERT_NE(ego->GetFidgetMgr()->GetScript(ActorFidget::kKindTalk), nullptr);

    // The run plays inside an action, as a script's would: the speaker's talk fidget is asked for
    // while she speaks and her listen fidget after.
    app->mGameState->PushState(kPlayingActionState);
    dialogue->StartDialogue("cse0000008", GNotification(&waiter, 2), 3, true);
    std::vector<std::string> spoken, colours;
    std::vector<int> egoNext;
    for (int i = 0; i < 400 && waiter.codes.size() < 2; ++i) {
        Frame(*game, 20);
        for (const auto& caption : captions->GetCaptions())
            if (std::find(spoken.begin(), spoken.end(), caption->mText) == spoken.end()) {
                spoken.push_back(caption->mText);
                colours.push_back(caption->mFont != nullptr ? caption->mFont->GetName() : "");
                egoNext.push_back(ego->GetFidgetMgr()->GetNextState());
            }
    }
    ASSERT_EQ(waiter.codes, (std::vector<int>{1, 2})) << "the run never ended";
    EXPECT_EQ(spoken, (std::vector<std::string>{"One.", "Two.", "Three."}));
    EXPECT_EQ(colours, (std::vector<std::string>{"f_lime", "f_tangerine", "f_lime"}));
    EXPECT_EQ(egoNext.front(), ActorFidget::kTalk);
    EXPECT_EQ(egoNext.back(), ActorFidget::kTalk);
    EXPECT_EQ(ego->GetFidgetMgr()->GetNextState(), ActorFidget::kListen);
    EXPECT_TRUE(dialogue->GetLines().empty());
    EXPECT_FALSE(dialogue->mSequencePlaying);
    app->mGameState->PopState(kPlayingActionState);

    dialogue->EndConversation(GNotification(&waiter, 3));
    for (int i = 0; i < 50 && waiter.codes.size() < 3; ++i)
        Frame(*game, 50);
    ASSERT_EQ(waiter.codes, (std::vector<int>{1, 2, 3})) << "the listener never left";
    EXPECT_EQ(conversations->GetCurrent(), nullptr);
    EXPECT_EQ(ego->GetFidgetMgr()->GetScript(ActorFidget::kKindTalk), nullptr)
        << "her own fidgets are back (she has no talk file)";
    EXPECT_EQ(ego->GetFidgetState(), ActorFidget::kIdle);
    app->mInterfaceMgr->GetGlobalLayer()->RemoveBroadcastTarget(&states);
    // Each line's start sends 9; the run's end 10.
    EXPECT_EQ(states.codes, (std::vector<int>{5, 9, 9, 9, 10, 6}));
}

// A caption on screen at a save is on screen after the load, once (the game view lists the one
// manager once, the manager the caption once), in its speaker's font and place, for the time it
// had left; a caption that waited for a line (which a load ends) goes a second after the load.
// Both save forms.
TEST_F(DemoRoomRun, CaptionsShownAtASaveComeBackOnceWithTheirColourAndTimeLeft) {
    GameEngine* game = StartWithCaptions();
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    ASSERT_NE(StartInTheCellar(*game, scene, [&] { Frame(*game, 250); }), nullptr);
    GameLayer* view = FindGameLayer(kLayerScene);
    CaptionMgr* captions = GetCaptionMgr();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(captions, nullptr);
    const int wren = NounTable::GetId("WREN");
    // The captions of that text, oldest first.
    auto shown = [&](const std::string& text) {
        std::vector<const Caption*> found;
        for (auto it = captions->GetCaptions().rbegin(); it != captions->GetCaptions().rend(); ++it)
            if ((*it)->mText == text)
                found.push_back(it->get());
        return found;
    };
    auto listed = [](ParentControl& parent, const Control* child) {
        int n = 0;
        parent.GetChildren().ForEach([&](Control* c) { n += c == child; });
        return n;
    };
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        captions->ClearCaptions();
        const int timed = captions->AddCaptionForNoun("Mind the crate.", wren);
        ASSERT_NE(timed, 0);
        captions->SetCaptionTimeout(timed, 3000, Timer::kGameTime);
        ASSERT_NE(captions->AddCaptionForNoun("Waiting on a line.", 0), 0);
        for (int i = 0; i < 10; ++i)
            Frame(*game, 100);
        const std::string file = mGame / (binary ? "captions.sav" : "captions.txt");
        ASSERT_TRUE(game->SaveGame(file, "captions", binary, 0)) << Boxes();
        const GRect timedAt = shown("Mind the crate.").at(0)->GetRect();
        // The running game goes on until the caption's time is up.
        captions->ClearCaptions();
        ASSERT_TRUE(shown("Mind the crate.").empty());

        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        view = FindGameLayer(kLayerScene);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(GetCaptionMgr(), captions) << "the one manager was found again";
        EXPECT_EQ(listed(*view, captions), 1);
        const auto back = shown("Mind the crate.");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(listed(*captions, back[0]), 1);
        EXPECT_EQ(back[0]->mHandle, timed);
        EXPECT_EQ(back[0]->GetRect(), timedAt);
        ASSERT_NE(back[0]->mFont, nullptr);
        EXPECT_EQ(back[0]->mFont->GetName(), "f_lime");
        ASSERT_EQ(shown("Waiting on a line.").size(), 1u);
        EXPECT_TRUE(back[0]->IsVisible());
        EXPECT_TRUE(captions->IsVisible());
        Frame(*game, 20);

        // The line the second caption waited for did not come back: it goes a second later.
        for (int i = 0; i < 11; ++i)
            Frame(*game, 100);
        EXPECT_TRUE(shown("Waiting on a line.").empty());
        // The first had 2 s left at the save.
        for (int i = 0; i < 8; ++i)
            Frame(*game, 100);
        EXPECT_EQ(shown("Mind the crate.").size(), 1u) << "gone before its time";
        for (int i = 0; i < 3; ++i)
            Frame(*game, 100);
        EXPECT_TRUE(shown("Mind the crate.").empty()) << "outlived its time";
    }
}

// The inventory open at a save draws the same plates and frame after the load.
TEST_F(DemoRoomRun, AnInventoryOpenAtASaveDrawsTheSameAfterTheLoad) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = game->GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    int lipstick = 0;
    ASSERT_TRUE(InvItemTable::Lookup("LIPSTICK", lipstick));
    app->mFlagMgr->SetEgoActiveInvItem(lipstick);
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInventory));
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    // Inside each plate and on the frame's rim.
    const GPoint points[] = {{120, 140}, {220, 140}, {168, 89}, {100, 400}};
    std::vector<std::uint32_t> before;
    for (const GPoint& p : points)
        before.push_back(game->GetSpritePixel(screen, p.x, p.y));
    // The plates and the frame stand out from the faded room.
    EXPECT_NE(before[0], before[3]);
    EXPECT_NE(before[1], before[3]);
    EXPECT_NE(before[2], before[3]);
    ASSERT_TRUE(game->QuickSave()) << Boxes();
    ASSERT_TRUE(game->QuickLoad()) << Boxes();
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInventory));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(game->GetSpritePixel(screen, points[i].x, points[i].y), before[i])
            << points[i].x << "," << points[i].y;
}

// With two items held and the lipstick active, the inventory shows the two plates from the
// grid's origin and the frame around the active one, as in the committed picture (the grid's
// part of the screen; what lies outside the plates and the frame is the faded room and is left
// black). To make the picture again after a deliberate change:
//   TQ5_WRITE_INVENTORY_GOLDEN=1 build/test/tests/test_app --gtest_filter='*InventoryShows*'
// writes tests/app/golden/inventory_frame.png; look at it before committing it.
TEST_F(DemoRoomRun, TheInventoryShowsTheHeldItemsWithTheFrameOnTheActiveOne) {
    const std::string golden =
        std::string(TQ5_SOURCE_DIR) + "/tests/app/golden/inventory_frame.png";
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = game->GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    int lipstick = 0;
    ASSERT_TRUE(InvItemTable::Lookup("LIPSTICK", lipstick));
    app->mFlagMgr->SetEgoActiveInvItem(lipstick);
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    auto* inventory =
        dynamic_cast<InventoryLayer*>(app->mLayerMgr->GetLayer(kLayerInventory, false));
    ASSERT_NE(inventory, nullptr);
    // The camera and the lipstick come first; the kit and the book follow them.
    ASSERT_EQ(inventory->GetPlates().size(), 4u);
    const GRect first = inventory->GetPlates()[0]->GetRect();
    const GRect second = inventory->GetPlates()[1]->GetRect();
    EXPECT_EQ(first, GRect(70, 90, 170, 190));
    EXPECT_EQ(second, GRect(170, 90, 270, 190));
    ASSERT_EQ(inventory->GetCurrentPlate(), inventory->GetPlates()[1]);
    const GRect frame = inventory->GetHighlight()->GetRect();
    ASSERT_TRUE(inventory->GetHighlight()->IsVisible());
    EXPECT_EQ(GPoint(frame.left, frame.top), GPoint(second.left - 3, second.top - 2));

    // The grid's part of the screen, with only the plates and the frame kept.
    const GRect crop(std::min({first.left, second.left, frame.left}),
                     std::min({first.top, second.top, frame.top}),
                     std::max({first.right, second.right, frame.right}),
                     std::max({first.bottom, second.bottom, frame.bottom}));
    const std::uint32_t part = game->CreateSprite("inventory_part", crop.right - crop.left,
                                                  crop.bottom - crop.top, kKindScreen);
    ASSERT_NE(part, 0u);
    game->LockSprite(part);
    game->FillSprite(part, 0, nullptr, 1.0f);
    for (const GRect& keep : {first, second, frame}) {
        GRect from = keep;
        game->BlitSprite(part, GetDisplayState().mScreenSprite,
                         GPoint(keep.left - crop.left, keep.top - crop.top), &from, nullptr);
    }
    const std::string shot = mGame / "inventory_frame.png";
    GSurface* surface = FindSpriteGSurface(*game, part);
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->SaveImage(shot.c_str(), kImagePng, 0));
    if (std::getenv("TQ5_WRITE_INVENTORY_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << ReadBytes(shot);
        GTEST_SKIP() << "wrote " << golden;
    }
    int w = 0, h = 0, gw = 0, gh = 0;
    const std::string now = DecodeRows(ReadBytes(shot), w, h);
    const std::string want = DecodeRows(ReadBytes(golden), gw, gh);
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int differing = 0;
    for (std::size_t i = 0; i < now.size(); i += 3)
        differing += now.compare(i, 3, want, i, 3) != 0;
    EXPECT_EQ(differing, 0) << "the picture is in " << shot;
}

// A script's save during an action would not play the action on: nothing is written.
TEST_F(DemoRoomRun, AScriptSavesOnlyAGameAtRest) {
    GameEngine* game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_TRUE(HasStage());
    const std::string file = mGame / "script_save.txt";
    app->mGameState->PushState(kPlayingActionState);
    EXPECT_EQ(app->mGenerics->SaveGameText(file.c_str(), "during"), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    app->mGameState->PopState(kPlayingActionState);
    for (int i = 0; i < 200 && !app->mGameState->IsIdle(); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(app->mGameState->IsIdle());
    EXPECT_EQ(app->mGenerics->SaveGameText(file.c_str(), "at rest"), 0) << Boxes();
    EXPECT_TRUE(std::filesystem::exists(file));
    app->mStageMgr->Shutdown();
}

// A caption drawn after a load has the pixels it had before the save: its font's recoloured
// glyphs come back as glyphs, not as boxes of one colour. Both save forms; the status line and
// every other text of the demo's fonts are drawn the same way.
TEST_F(DemoRoomRun, ACaptionDrawsTheSamePixelsAfterALoad) {
    GameEngine* game = StartWithCaptions();
    ASSERT_NE(game, nullptr);
    Scene* scene = nullptr;
    ASSERT_NE(StartInTheCellar(*game, scene, [&] { Frame(*game, 250); }), nullptr);
    CaptionMgr* captions = GetCaptionMgr();
    ASSERT_NE(captions, nullptr);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        captions->ClearCaptions();
        const int handle = captions->AddCaptionForNoun("Mind the crate.", NounTable::GetId("WREN"));
        ASSERT_NE(handle, 0);
        captions->SetCaptionTimeout(handle, 60000, Timer::kGameTime);
        Frame(*game, 20);
        Frame(*game, 20);
        const GRect r = captions->FindCaption(handle)->GetRect();
        const auto grab = [&] {
            std::vector<std::uint32_t> pixels;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    pixels.push_back(game->GetSpritePixel(screen, x, y));
            return pixels;
        };
        const std::vector<std::uint32_t> before = grab();
        // The glyphs' ramp from the font's background to its ink, over the room.
        EXPECT_GT(std::set<std::uint32_t>(before.begin(), before.end()).size(), 4u);
        const std::string file = mGame / (binary ? "text.sav" : "text.txt");
        ASSERT_TRUE(game->SaveGame(file, "text", binary, 0)) << Boxes();
        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        Frame(*game, 20);
        Frame(*game, 20);
        ASSERT_NE(captions->FindCaption(handle), nullptr);
        ASSERT_EQ(captions->FindCaption(handle)->GetRect(), r);
        const std::vector<std::uint32_t> after = grab();
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(after[i], before[i]) << "at " << r.left + static_cast<int>(i) % r.GetSize().cx
                                           << "," << r.top + static_cast<int>(i) / r.GetSize().cx;
    }
}

// Madame Roux stands in the storeroom in the afternoon: not the ego, her face composed on her
// figure, idling by her own autoscript with her talk and listen fidgets ready.
TEST_F(DemoRoomRun, TheStoreroomHasMadameRouxIdlingWithHerFace) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    Actor* roux = GoToTheStoreroom(*app, [&] { Frame(*game, 20); });
    ASSERT_NE(roux, nullptr) << Boxes();
    Actor* ego = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(ego, nullptr);
    EXPECT_NE(roux, ego);
    EXPECT_TRUE(roux->HasActiveFace());
    EXPECT_EQ(roux->GetFace()->GetMouthName(), "roux");
    EXPECT_EQ(roux->GetFidgetState(), ActorFidget::kIdle);
    const std::pair<int, const char*> fidgets[] = {{ActorFidget::kKindIdle, "roux_idle.gas"},
                                                   {ActorFidget::kKindTalk, "roux_talk.gas"},
                                                   {ActorFidget::kKindListen, "roux_listen.gas"}};
    for (const auto& [kind, file] : fidgets) {
        AutoScript* script = roux->GetFidgetMgr()->GetScript(kind);
        ASSERT_NE(script, nullptr) << file;
        EXPECT_TRUE(EqualNoCase(script->mFileName, file)) << script->mFileName;
    }
    app->mStageMgr->Shutdown();
}

// The storeroom's story from the rumours on: the shelf gives the hairpin (its model goes), the
// hairpin on the lipstick makes the pick, forcing the crate by hand ends on the death screen and
// its retry comes back to the room, the pick opens the crate for the letter, and reading the
// letter's last page in the inventory tells of the trapdoor down to the laser room (whose star
// ends the story), each step scored.
TEST_F(DemoRoomRun, TheStoreroomsStoryGoesFromTheHairpinThroughTheDeathToTheLetterOfTheTrapdoor) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    ASSERT_NE(GoToTheStoreroom(*app, [&] { Frame(*game, 20); }), nullptr) << Boxes();
    SettleActions(*game);
    ActionMgr* actions = app->mActionMgr;
    FlagMgr* flags = app->mFlagMgr;
    auto item = [](const char* name) {
        int row = 0;
        EXPECT_TRUE(InvItemTable::Lookup(name, row)) << name;
        return row;
    };
    auto act = [&](const char* noun, const char* verb) {
        NounObject* object = actions->GetCurrentNouns()->GetObject(NounTable::GetId(noun));
        EXPECT_NE(object, nullptr) << noun;
        if (object == nullptr)
            return false;
        const bool started =
            actions->ExecuteAction(object->GetNoun(), VerbTable::GetId(verb), object);
        SettleActions(*game);
        return started;
    };
    SceneData* scene = Scene::mpCurrentScene->GetSceneData();
    ASSERT_NE(scene->FindModel("hairpin"), nullptr) << "the pin shows until it is taken";
    EXPECT_TRUE(scene->FindModel("hairpin")->IsVisible());

    // Before the rumours Wren leaves the pin; after them she takes it.
    ASSERT_TRUE(act("SHELF", "PICKUP"));
    EXPECT_FALSE(flags->DoesEgoHaveInvItem(item("HAIRPIN")));
    int heard = 0;
    ASSERT_TRUE(FlagTable::Lookup("HeardOfTheLock", heard));
    flags->SetGameFlagOn(heard);
    ASSERT_TRUE(act("SHELF", "PICKUP"));
    EXPECT_TRUE(flags->DoesEgoHaveInvItem(item("HAIRPIN")));
    EXPECT_FALSE(scene->FindModel("hairpin")->IsVisible());

    ASSERT_TRUE(act("HAIRPIN", "LIPSTICK"));
    EXPECT_TRUE(flags->DoesEgoHaveInvItem(item("PICK")));
    EXPECT_FALSE(flags->DoesEgoHaveInvItem(item("HAIRPIN")));
    EXPECT_FALSE(flags->DoesEgoHaveInvItem(item("LIPSTICK")));
    EXPECT_EQ(app->mScoreMgr->GetScore(), 2);

    ASSERT_TRUE(act("CRATE", "OPEN"));
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerDeath)) << "forcing the crate is the wrong move";
    auto* death = dynamic_cast<DeathLayer*>(app->mLayerMgr->GetLayer(kLayerDeath, false));
    ASSERT_NE(death, nullptr);
    death->Notify(DeathLayer::kRetry);
    SettleActions(*game);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerDeath));
    EXPECT_FALSE(flags->DoesEgoHaveInvItem(item("NOTE")));

    ASSERT_TRUE(act("CRATE", "PICK"));
    EXPECT_TRUE(flags->DoesEgoHaveInvItem(item("NOTE")));
    EXPECT_EQ(app->mScoreMgr->GetScore(), 7);
    // The letter is read where the player holds it: in the open inventory, its close-up page by
    // page.
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
    Frame(*game, 20);
    ASSERT_TRUE(act("NOTE", "READ"));
    ASSERT_TRUE(act("NOTE", "READ"));
    ASSERT_TRUE(act("NOTE_PAGE2", "READ"));
    int told = 0;
    ASSERT_TRUE(FlagTable::Lookup("TrapdoorTold", told));
    EXPECT_TRUE(flags->IsGameFlagSet(told));
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerFinished));
    EXPECT_EQ(app->mScoreMgr->GetScore(), 9);
    EXPECT_EQ(app->mScoreMgr->GetMaxScore(), 23);
    app->mStageMgr->Shutdown();
}
