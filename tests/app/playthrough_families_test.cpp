// The music room played from its journal, one program start: the room's scripts call a command
// of each kind the game's scripts have (walks, faces, look-at, fidgets, glides, inspections, the
// field of view and clipping, models, animations and their waits, sounds, movies, flags,
// variables, game timers, the render modes, the walk map, who the player steers, where the cast
// is), and each is checked where a player meets it; then a quick save and its load while a walk,
// a fidget and a game timer are live; the box's encore, which adds to the room, lights, narrows,
// swaps and blacks it out and gives it back; and the console's save, restart, load, re-entry
// and close.
#include "tests/app/playthrough_run.h"

#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_walker.h"
#include "app/anim/anim_gas_prop.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/movie_layer.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_enums.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/camera_controller.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/sound_services.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_hooks.h"
#include "engine/render/render_settings.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Variable(const char* name) {
    int variable = -1;
    return GameVarTable::Lookup(name, variable) ? GetApp()->mFlagMgr->GetIntVariable(variable) : -1;
}

Actor* Wren() {
    Scene* scene = Scene::mpCurrentScene;
    return scene != nullptr && scene->GetSceneData() != nullptr ? scene->GetSceneData()->GetEgo()
                                                                : nullptr;
}

// Wren's distance on the floor from a point, and whether she walks.
float WrenFrom(float x, float z) {
    Actor* wren = Wren();
    if (wren == nullptr)
        return 1e9f;
    const GVector3 at = wren->GetWalkerPosition();
    return std::hypot(at.x - x, at.z - z);
}

bool WrenWalks() {
    Actor* wren = Wren();
    ActorWalker* walker = wren != nullptr ? wren->GetWalkerMgr() : nullptr;
    return walker != nullptr && walker->GetState() != ActorWalker::kIdle;
}

Actor* Ines() {
    SceneData* data =
        Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData() : nullptr;
    return data != nullptr ? dynamic_cast<Actor*>(data->FindModel("ines")) : nullptr;
}

// Whether Ines's brow is knit: her forehead shows the stern picture her mood puts there.
bool InesBrowKnit() {
    Actor* ines = Ines();
    if (ines == nullptr || !ines->HasActiveFace())
        return false;
    const std::uint32_t stern = GetGameEngine()->TryLoadSprite("roux_stern", 0);
    return stern != 0 && ines->GetFace()->GetForehead().GetShown() == stern;
}

// Whether Ines plays her idle autoscript.
bool InesIdles() {
    Actor* ines = Ines();
    ActorFidget* fidget = ines != nullptr ? ines->GetFidgetMgr() : nullptr;
    return fidget != nullptr && fidget->GetState() == ActorFidget::kIdle &&
           fidget->GetPlayingScript() != nullptr;
}

ModelObject* Model(const char* name) {
    SceneData* data =
        Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData() : nullptr;
    return data != nullptr ? data->FindModel(name) : nullptr;
}

bool ModelShows(const char* name) {
    ModelObject* model = Model(name);
    return model != nullptr && render::IsModelVisible(*GetGameEngine(), model->mHandle);
}

// The music box lit for the encore: its ambient light, and its shadow drawn from a texture.
bool BoxLitForTheShow() {
    ModelObject* box = Model("crate");
    render::GModel* model =
        box != nullptr ? render::GetModel(*GetGameEngine(), box->mHandle) : nullptr;
    return model != nullptr && model->m_ShadowTexture != 0 &&
           (model->m_SWAmbientRange == 0.125f || model->m_AmbientRange == 0.125f);
}

// The scene narrowed to a band, and the camera's picture with it: the engine projects into
// the band (the whole room shown smaller), not onto the screen cut by the band.
bool PictureNarrowed() {
    Scene* scene = Scene::mpCurrentScene;
    return scene != nullptr &&
           scene->GetRect().GetSize().cy < GetScreenRect().GetSize().cy * 9 / 10 &&
           GetGameEngine()->GetViewportRect() == scene->GetRect() &&
           GetApp()->mCamera->GetViewRect() == scene->GetRect();
}

// The scene and the camera's picture over the whole screen.
bool PictureWhole() {
    Scene* scene = Scene::mpCurrentScene;
    return scene != nullptr && scene->GetRect() == GetScreenRect() &&
           GetGameEngine()->GetViewportRect() == GetScreenRect() &&
           GetApp()->mCamera->GetViewRect() == GetScreenRect();
}

// The hairpin the encore adds, and whether its autoscript runs.
bool PinTrembles() {
    SceneData* data =
        Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData() : nullptr;
    auto* pin =
        data != nullptr ? dynamic_cast<AnimGasProp*>(data->FindGasPropByName("hairpin")) : nullptr;
    return pin != nullptr && pin->GetScript() != nullptr;
}

bool LandladyThere() {
    SceneData* data =
        Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData() : nullptr;
    return data != nullptr && data->FindModelByNoun(NounTable::GetId("LANDLADY")) != nullptr;
}

float FieldOfViewDegrees() {
    return GetApp()->mCamera->GetAngle().mFOV * 57.29578f;
}

bool Gliding() {
    return dynamic_cast<GlideController*>(GetApp()->mCamera->GetTopController()) != nullptr;
}

bool Wireframe() {
    return render::GetRenderSettings().m_ModelShadeMode == render::kModelWireframe;
}

bool SoundPlays() {
    GSoundMgr* sounds = GetGameEngine()->m_SoundMgr.get();
    return sounds != nullptr && !sounds->GetPlayingSounds().empty();
}

// The full-screen film's layer, while the game has one.
MovieLayer* Film() {
    return dynamic_cast<MovieLayer*>(GetApp()->mLayerMgr->GetLayer(kLayerMovie, false));
}

// How far the film has played, in its own milliseconds; 0 without a film.
std::uint32_t FilmPosition() {
    std::uint32_t position = 0;
    float part = 0.0f;
    if (MovieLayer* film = Film())
        film->GetMoviePosition(position, part);
    return position;
}

// The room's story flags, those listed set.
std::vector<std::pair<std::string, bool>> Shown(int count) {
    static const char* const kInOrder[] = {
        "FamGlided",    "FamWalked",    "FamLooked",    "FamWelcomed", "FamBoxWound",
        "FamBoxChimed", "FamFilmShown", "FamSheetRead", "FamAsked",    "FamInesLeads",
        "FamDanced",    "FamTicked",    "FamCounted",   "FamEncored"};
    std::vector<std::pair<std::string, bool>> flags;
    for (int i = 0; i < 14; ++i)
        flags.emplace_back(kInOrder[i], i < count);
    return flags;
}

// What Wren carries from the start.
const std::vector<std::string> kHeld = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};

// The room's show from its journal, reached through the hall's fifth door: camera glide switched
// on in the game options; the welcome glides the camera round while the room comes in, walks
// Wren to the middle, turns her eyes and blinks them, narrows the view and cuts the room behind
// the music box away while she speaks, and gives both back; the box's Push waits for its turn
// before it chimes, plays its tune and its film, which P pauses and P again lets go on, and
// Escape typed over it skips; the shelf's Look glides close, hides the sheet
// and draws the room in lines while she reads, then glides back; her idle becomes the room's,
// and the game timer makes the box answer by itself. Talking to Ines starts the rehearsal: she
// nods through her stern answer, the player steers her to the box on the rehearsal's walk map,
// the box ticks round without in-betweens, and the script's tally of where the cast stands comes
// out whole. A quick save while Wren walks, Ines nods and her clap's timer waits, loaded at once,
// puts Wren back where she was, and the timers answer and clap after the load.
// After her clap the box plays its encore: the landlady and a trembling hairpin are added, the
// picture narrows, the box glows with its own shadow, the flagstones go under a rug, the ways out
// and the glass fade and the sheet takes no click; a blackout hides every model, and the room
// comes back whole. The trapdoor leads back to the hall, and Escape skips the way there. There
// the console saves the game by name, restarts it where it stands, loads the save, enters the
// hall again, names what it runs, and closes the game.
TEST(JournalFamilies, TheMusicRoomJournalMeetsEachKindOfScriptCommandWhereAPlayerSeesIt) {
    TempDir game;
    const auto in = [](std::uint32_t at, const char* where, int shown, int layer = kLayerScene) {
        return PlayCheckpoint{at, layer, where, "212p", kHeld, Shown(shown), 0};
    };
    // What a player sees at each checkpoint's time, besides the place and the flags.
    struct Seen {
        const char* what;
        std::function<bool()> holds;
    };
    // Where Wren stood when the game was saved, for the load to give back.
    GVector3 savedAt;
    // The rooms entered before the console enters the hall again.
    int entries = -1;
    // Where the pause held the film.
    std::uint32_t filmHeldAt = 0;
    const std::map<std::uint32_t, Seen> seen = {
        {7300,
         {"camera glide switched on",
          [] { return GetGameEngine()->GetRegistry()->GetCameraGlide(); }}},
        {40940, {"the camera glides round", [] { return Gliding(); }}},
        {44640,
         {"Wren walks to the middle", [] { return WrenWalks() && WrenFrom(300, 256) > 20; }}},
        {52640,
         {"the view narrowed and the room behind cut away while she speaks",
          [] {
              return std::abs(FieldOfViewDegrees() - 30) < 0.5f &&
                     GetApp()->mCamera->GetBack() == 700 && !GetCaptionMgr()->GetCaptions().empty();
          }}},
        {56140,
         {"the view given back, Wren in the middle",
          [] {
              return std::abs(FieldOfViewDegrees() - 60) < 0.5f &&
                     GetApp()->mCamera->GetBack() == 24000 && WrenFrom(300, 256) < 8;
          }}},
        {60640,
         {"the box turns and the script waits for it", [] { return AnimationPlays("SPIN"); }}},
        {64100,
         {"P paused the game over the film, which holds still",
          [&] {
              filmHeldAt = FilmPosition();
              return Film() != nullptr && Film()->IsPaused() && filmHeldAt > 0;
          }}},
        {64300,
         {"the film still held where the pause took it",
          [&] { return Film()->IsPaused() && FilmPosition() == filmHeldAt; }}},
        {64640,
         {"P again: the box's film plays on over the whole screen from where it was held",
          [&] {
              return !AnimationPlays("SPIN") && !Film()->IsPaused() && FilmPosition() > filmHeldAt;
          }}},
        {65500,
         {"Escape typed skipped the rest of the film: the room again, the tune on",
          [] {
              return (Film() == nullptr || Film()->GetMovie() == nullptr) &&
                     SoundTrackRuns("fam_tune");
          }}},
        {66640,
         {"the box's tune plays on", [] { return SoundTrackRuns("fam_tune") && SoundPlays(); }}},
        {75640,
         {"the sheet lifted, the room in lines",
          [] { return Wireframe() && !ModelShows("magazine"); }}},
        {79640,
         {"the sheet back, the room drawn whole",
          [] { return !Wireframe() && ModelShows("magazine"); }}},
        {81140,
         {"the box answered by itself, Wren on her toes",
          [] { return Variable("BoxAnswers") == 1 && AnimationPlays("EGO_FIDGET"); }}},
        {107800,
         {"Ines answers with her brow knit, nodding",
          [] {
              return AnimationPlays("INES_NOD") && InesBrowKnit() &&
                     !GetCaptionMgr()->GetCaptions().empty();
          }}},
        {118000,
         {"the player steers Ines, who walks to the box, her brow smooth again",
          [] {
              return !InesBrowKnit() && Wren() != nullptr &&
                     Wren()->mNoun == NounTable::GetId("INES") && WrenWalks();
          }}},
        {123000,
         {"the box ticks round without in-betweens",
          [] { return AnimationPlays("SPIN") && !render::RenderHooks().defaultInterpolation; }}},
        {126000,
         {"the rest skipped: the tally of where the cast stands taken whole, the box eased back; "
          "Wren walks and Ines idles when the game is saved",
          [&] {
              savedAt = Wren() != nullptr ? Wren()->GetWalkerPosition() : GVector3();
              return Variable("FamTally") == 7 && Variable("FamVisits") == 11 &&
                     render::RenderHooks().defaultInterpolation && WrenWalks() && InesIdles();
          }}},
        {128600,
         {"the load gives Wren back where she was saved, walking on, Ines idling, yet to clap",
          [&] {
              return WrenFrom(savedAt.x, savedAt.z) < 8 && WrenWalks() && InesIdles() &&
                     Variable("InesClaps") == 0;
          }}},
        {138000,
         {"the loaded game timer makes Ines clap", [] { return Variable("InesClaps") == 1; }}},
        {136000,
         {"the encore: the landlady and the trembling pin added, the picture narrowed, the box "
          "lit with its shadow, the flagstones under the rug, the ways out and the glass gone, "
          "the sheet taking no click",
          [] {
              ModelObject* sheet = Model("magazine");
              return LandladyThere() && PinTrembles() && PictureNarrowed() && BoxLitForTheShow() &&
                     !ModelShows("hatch") && !ModelShows("fam_door") && sheet != nullptr &&
                     !sheet->mbHitTest && Variable("FamEncore") == 7;
          }}},
        {138300,
         {"the lights out: no model of the room shows, the pin still",
          [] {
              return !ModelShows("crate") && !ModelShows("shelf") && !ModelShows("ines") &&
                     !PinTrembles();
          }}},
        {153900,
         {"the lights up on the room as it was, the encore bowed out",
          [] {
              ModelObject* sheet = Model("magazine");
              return ModelShows("crate") && ModelShows("hatch") && ModelShows("fam_door") &&
                     PictureWhole() && !BoxLitForTheShow() && sheet != nullptr &&
                     sheet->mbHitTest && Variable("FamEncore") == 9 && !WrenWalks();
          }}},
        {155200, {"Wren on her way to the trapdoor", [] { return WrenWalks(); }}},
        {155500,
         {"Escape skipped the rest of the way: the hall at once, the tune left behind",
          [] { return !SoundTrackRuns("fam_tune"); }}},
        {159500,
         {"the console saved the game under its name",
          [] {
              const SaveJournal& saved = GetGameEngine()->GetSaveJournal();
              return saved.mSuccess && saved.mName.find("encore.tq5") != std::string::npos;
          }}},
        {162500,
         {"the restart saved and loaded the game where it stood",
          [] {
              const SaveJournal& saved = GetGameEngine()->GetSaveJournal();
              return saved.mSuccess && saved.mName.find("encore.tq5") == std::string::npos &&
                     GetGameEngine()->GetLoadJournal().mSuccess;
          }}},
        {166500,
         {"the console's load read the named save",
          [&] {
              const SaveJournal& loaded = GetGameEngine()->GetLoadJournal();
              entries = Variable("RoomEntries");
              return loaded.mSuccess && loaded.mName.find("encore.tq5") != std::string::npos;
          }}},
        {170500, {"the hall entered again", [&] { return Variable("RoomEntries") > entries; }}},
        {172500,
         {"the console's line named what it runs in a caption",
          [] { return !GetCaptionMgr()->GetCaptions().empty(); }}},
    };
    const std::vector<PlayCheckpoint> played = {
        in(7300, "cse", 0),
        in(30000, "hal", 0),
        in(40940, "fam", 0),
        in(44640, "fam", 1),
        in(52640, "fam", 3),
        in(56140, "fam", 4),
        in(60640, "fam", 4),
        in(64100, "fam", 6, kLayerPause),
        in(64300, "fam", 6, kLayerPause),
        in(64640, "fam", 6, kLayerMovie),
        in(65500, "fam", 7),
        in(66640, "fam", 7),
        in(75640, "fam", 7),
        in(79640, "fam", 8),
        in(81140, "fam", 8),
        in(107800, "fam", 8),
        in(118000, "fam", 10),
        in(123000, "fam", 11),
        in(126000, "fam", 13),
        in(128600, "fam", 13),
        in(136000, "fam", 13),
        in(138000, "fam", 13),
        in(138300, "fam", 13),
        in(153900, "fam", 14),
        in(155200, "fam", 14),
        in(155500, "hal", 14),
        in(159500, "hal", 14),
        in(162500, "hal", 14),
        in(166500, "hal", 14),
        in(170500, "hal", 14),
        in(172500, "hal", 14),
    };
    const AtCheckpoint more = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        const auto found = seen.find(checkpoint.at);
        if (found == seen.end() || found->second.holds())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "not seen at " << checkpoint.at << " ms: " << found->second.what;
    };
    // The journal ends with the console closing the game.
    EXPECT_EQ(RunInChild(game, "-window", "families.jrn", played, true, {}, more), 0);
}

} // namespace
