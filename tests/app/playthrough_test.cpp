// The demo played from its journals. The cellar's: the title screen, a new game past its first
// time block's card into the cellar, a walk, the crate's Open and Look, the time-block change to
// the afternoon's room, a save in both forms through the game's console and a quit; then the
// program started again with the save, once per form, playing on from where the save left the
// story: saved and loaded there at a player's moments, on a screen made larger too.
// The story's: the same start, then the conversation with Madame Roux and the hairpin from the
// shelf, all by clicks on the nouns and the verb chooser, F5's save while Wren walks and Alt+F4's
// question to quit; the rest of the story from its save replayed as a player replays a journal
// (TQ5_REPLAY_INPUT, on the replay's own clock of frames) in this slow sanitized build. The
// screens': the bars, options, help, pause, console, book and kit a player meets in the cellar,
// each setting changed and then taking effect.
#include "tests/app/playthrough_run.h"

#include "app/actors/actor.h"
#include "app/actors/actor_walker.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/help_screen.h"
#include "app/screens/inventory_layer.h"
#include "app/screens/lsr_layer.h"
#include "app/screens/mini_console.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/button.h"
#include "app/ui/fading_text_control.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/scroll_bar.h"
#include "app/ui/tool_tip.h"
#include "app/world/base/game_enums.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"
#include "app/world/script/generics_cast.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/plate.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/debug_category.h"
#include "engine/core/main_window.h"
#include "engine/core/report_host.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/render/anim_ops.h"
#include "engine/render/camera_ops.h"
#include "engine/render/render_settings.h"
#include "engine/savegame/save_game.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_machine.h"
#include "engine/storage/g_config_file.h"
#include "engine/storage/registry.h"
#include "platform/os/input_journal.h"
#include "platform/os/message_queue.h"
#include "tests/app/png_rows.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What Wren carries from the start.
const std::vector<std::string> kStartItems = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};

// The story where the save leaves it: the opened crate, the afternoon's room, the items the
// game starts with.
PlayCheckpoint InTheRoom(std::uint32_t at) {
    return {at, kLayerScene, "dmo", "202p", kStartItems, {{"CrateOpened", true}}, 0};
}

// The console's width, or -1 when it is not shown.
int ConsoleWidth() {
    const MiniConsole* console = GetApp()->mMiniConsole;
    if (console == nullptr || !console->IsVisible() || console->GetCommand() == nullptr)
        return -1;
    // The command line's: the line above it is as wide as its text.
    const GRect frame = console->GetCommand()->GetOuterRect();
    return frame.right - frame.left;
}

::testing::AssertionResult Holds(bool held, const std::string& what) {
    return held ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what;
}

// The restored room's journal, saved and loaded at the moments a player may pick: the topics
// offered, the inventory open, the death screen; the death screen put away from the console and
// F6's load bringing it back; 800 x 600 chosen and the death screen's save from the smaller
// screen loaded there with the console open; the conversation's save loaded on the larger
// screen; the console's quit question.
std::vector<Moment> SavedAndLoadedInTheRoom() {
    const auto inRoom = [](std::uint32_t at, int layer = kLayerScene) {
        PlayCheckpoint where = InTheRoom(at);
        where.layer = layer;
        return where;
    };
    const auto screenIs = [](int width, int height) {
        return Holds(gScreenWidth == width && gScreenHeight == height,
                     "the screen is " + std::to_string(gScreenWidth) + " x " +
                         std::to_string(gScreenHeight));
    };
    // The console's width on the smaller screen, taken there.
    const auto smallerConsole = std::make_shared<int>(-1);
    return {
        {InTheRoom(200), {}},
        {InTheRoom(2500), {}},
        // Madame Roux greets Wren and the topics are offered.
        {inRoom(21500),
         [] {
             return Holds(VerbChooser::IsOpen() && CaptionSays("These old stairs know my feet"),
                          "no topics after the greeting");
         }},
        // The save put the topics away; the load has the room as the save left it.
        {inRoom(24000),
         [] { return Holds(!VerbChooser::IsOpen() && ConsoleWidth() < 0, "topics or console"); }},
        // Talk again: the load kept the greeting, and she greets Wren as one she has met.
        {inRoom(27000),
         [] {
             return Holds(CaptionSays("Back again? Ask me what you like."), "no second greeting");
         }},
        {inRoom(30000), [] { return Holds(VerbChooser::IsOpen(), "no topics after Talk again"); }},
        {inRoom(41000),
         [] { return Holds(!VerbChooser::IsOpen(), "the topics stay after Cancel"); }},
        // The inventory's save loaded into the inventory.
        {inRoom(45000, kLayerInventory), [] { return Holds(ConsoleWidth() < 0, "console open"); }},
        {inRoom(46500), {}},
        {inRoom(60000, kLayerDeath), {}},
        // The console's save on the death screen, the console open over it.
        {inRoom(65500, kLayerDeath),
         [smallerConsole] {
             *smallerConsole = ConsoleWidth();
             return Holds(*smallerConsole > 0, "no console over the death screen");
         }},
        // HideDeathLayer() put the death screen away; F6's load brought it back.
        {inRoom(66500), {}},
        {inRoom(67500, kLayerDeath), {}},
        // Retry: back in the storeroom, where Wren's line follows.
        {inRoom(70000),
         [] { return Holds(CaptionSays("Not with bare hands"), "no line after the retry"); }},
        {inRoom(78000), [screenIs] { return screenIs(800, 600); }},
        // The death screen's save from the smaller screen, loaded on the larger one with its
        // console open: the death screen covers the larger screen, the console keeps its share
        // of the screen's width.
        {inRoom(82200, kLayerDeath),
         [smallerConsole] {
             const Layer* death = GetApp()->mLayerMgr->GetLayer(kLayerDeath, false);
             const GRect covered = death != nullptr ? death->GetRect() : GRect();
             if (covered.right - covered.left != 800 || covered.bottom - covered.top != 600)
                 return ::testing::AssertionFailure()
                        << "the death screen covers " << covered.right - covered.left << " x "
                        << covered.bottom - covered.top;
             const int width = ConsoleWidth();
             return Holds(width * 640 == *smallerConsole * 800,
                          "the console is " + std::to_string(width) + " wide, " +
                              std::to_string(*smallerConsole) + " on the smaller screen");
         }},
        // Retry at its place on the larger screen.
        {inRoom(86000),
         [] { return Holds(CaptionSays("Not with bare hands"), "no line after the retry"); }},
        // The conversation's save, loaded on the larger screen: the room, no topics.
        {inRoom(91000),
         [screenIs]() -> ::testing::AssertionResult {
             if (auto same = screenIs(800, 600); !same)
                 return same;
             return Holds(!VerbChooser::IsOpen(), "topics after the load");
         }},
        {inRoom(94000, kLayerConfirmQuit), {}},
    };
}

TEST(
    Playthrough,
    TheCellarJournalSavesInTheRoomBothFormsRestoreThereAndTheRoomIsSavedAndLoadedAtAPlayersMoments) {
    TempDir game;
    const std::vector<std::string>& held = kStartItems;
    const std::vector<PlayCheckpoint> cellar = {
        {300, kLayerTitle, "non", "", {}, {{"CrateOpened", false}}, 0},
        // The new game's noon card, before any place is built.
        {2400, kLayerTimeBlock, "non", "", held, {{"CrateOpened", false}}, 0},
        {5400, kLayerScene, "cse", "212p", held, {{"CrateOpened", false}}, 0},
        {9800, kLayerScene, "cse", "212p", held, {{"CrateOpened", true}}, 0},
        {14000, kLayerTimeBlock, "cse", "212p", held, {{"CrateOpened", true}}, 0},
        InTheRoom(22400),
    };
    // Without a sound device a spoken line lasts its animation's time on the virtual clock; with
    // one it lasts until the device has played it, which a busy machine stretches.
    ASSERT_EQ(RunInChild(game, "-window -nosound", "cellar.jrn", cellar, false), 0);

    // The console's saves are the engine's own save games.
    for (const char* name : {"middle.tq5", "middle.txt"})
        EXPECT_TRUE(IsSaveFile(game / name)) << name;

    // Each form restores a fresh program to the room and plays on there; the text form to its
    // first steps, the binary form through the moments the journal saves and loads at.
    const std::vector<PlayCheckpoint> restored = {InTheRoom(200), InTheRoom(2500)};
    EXPECT_EQ(RunInChild(game, "-window -nosound -restore " + (game / "middle.txt"), "restored.jrn",
                         restored, false),
              0);
    EXPECT_EQ(RunMoments(game, "-window -nosound -restore " + (game / "middle.tq5"), "restored.jrn",
                         SavedAndLoadedInTheRoom()),
              0);
}

Actor* Wren() {
    Scene* scene = Scene::mpCurrentScene;
    return scene != nullptr && scene->GetSceneData() != nullptr ? scene->GetSceneData()->GetEgo()
                                                                : nullptr;
}

std::string Rounded(float value) {
    return std::to_string(std::lround(value));
}

// Wren's place on the floor to the unit, and where her walk goes while she walks.
std::string WrenWalk() {
    Actor* wren = Wren();
    ActorWalker* walker = wren != nullptr ? wren->GetWalkerMgr() : nullptr;
    if (walker == nullptr)
        return "nowhere";
    const GVector3 at = wren->GetWalkerPosition();
    std::string text = Rounded(at.x) + " " + Rounded(at.y) + " " + Rounded(at.z);
    GVector3 to;
    float heading = 0;
    if (walker->GetState() != ActorWalker::kIdle && walker->GetDestination(to, heading))
        text += " walking to " + Rounded(to.x) + " " + Rounded(to.z);
    return text;
}

// The count the knocking background script keeps.
int Knocks() {
    App* app = GetApp();
    int variable = -1;
    return app != nullptr && app->mFlagMgr != nullptr &&
                   GameVarTable::Lookup("CrateKnocks", variable)
               ? app->mFlagMgr->GetIntVariable(variable)
               : -1;
}

// What a save taken in the middle of the story must bring back as it was, a line each in a
// fixed order: Wren's walk, the frame of each playing animation, each sound track's state in
// the tracks' own file format, the background scripts running and the knocks counted.
std::string LiveState() {
    std::vector<std::string> lines = {"wren " + WrenWalk(), "knocks " + std::to_string(Knocks())};
    render::ForEachAnimation(
        *GetGameEngine(),
        [](render::GAnimation& animation, void* data) {
            if (animation.IsPlaying())
                static_cast<std::vector<std::string>*>(data)->push_back(
                    std::string("animation ") + animation.GetName() + " frame " +
                    std::to_string(animation.m_CurFrame));
            return true;
        },
        &lines);
    App* app = GetApp();
    for (const auto& track : app->mSoundTrackMgr->GetRunningTracks()) {
        GConfigFile state("");
        track->WriteState(state);
        lines.push_back("track " + track->GetName() + "\n" + state.WriteToString());
    }
    XVexilEngine* scripts = app->mVexilEngine->GetScriptEngine();
    std::vector<int> machines;
    scripts->ListMachines(machines);
    for (const int id : machines) {
        const XVexilMachine* machine = scripts->GetMachine(id);
        if (machine->GetFunctionName().find(VexilEngine::kBackgroundMark) != std::string::npos)
            lines.push_back("background " + machine->GetProgramName() + ":" +
                            machine->GetFunctionName());
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// What follows "<key> " on the state's first line that starts so; empty when none does.
std::string StateLine(const std::string& state, const std::string& key) {
    std::istringstream in(state);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

// The state but Wren's walk and the sound tracks' waits. A load plans her walk again from where
// she stands: her stride starts again, its animation from its first frame, and puts her a
// fraction of a unit on. F5 saves at its key, when the clock has moved a frame past the state
// taken before it, so a track's wait may be shorter by that much (`Waits` has them).
std::string ApartFromTheWalk(const std::string& state) {
    std::istringstream in(state);
    std::string rest;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("wren ", 0) != 0 && line.rfind("animation EGO_WALK ", 0) != 0)
            rest += (line.rfind("MS=", 0) == 0 ? "MS=" : line) + "\n";
    return rest;
}

std::vector<int> Waits(const std::string& state) {
    std::istringstream in(state);
    std::vector<int> waits;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("MS=", 0) == 0)
            waits.push_back(std::stoi(line.substr(3)));
    return waits;
}

// Wren's walk as the state's line tells it.
struct Walk {
    float x = 0, z = 0, toX = 0, toZ = 0;
    bool walking = false;
};

Walk ReadWalk(const std::string& state) {
    std::istringstream in(StateLine(state, "wren"));
    Walk walk;
    float y = 0;
    std::string walking, to;
    in >> walk.x >> y >> walk.z >> walking >> to >> walk.toX >> walk.toZ;
    walk.walking = walking == "walking";
    return walk;
}

// From the title screen through the conversation to the hairpin by clicks as a player makes
// them, then the game's own save (F5) while Wren walks across the floor, Madame Roux fidgets,
// the storeroom's ambience runs and the knocking background script runs, and the quit through its
// question. The save is the engine's own file, written at the same moment in text form too;
// a fresh program restored from either form has all of that as the save left it: Wren's walk
// goes on from the same place to the same destination, the animations at their frames, the
// sound track at its entry and wait, the background script started once again. Then it plays
// on: the pick made in the inventory, the death and its retry, the letter read page by page,
// the laser room's five heads pushed into the star (the held letter's button beside each
// head's verbs; F5 and F6 save and load the room after the first), and the finished screen
// with the score, where the player's click ends the program. Six moments look as their
// committed pictures do.
TEST(Playthrough,
     TheStoryJournalSavesByF5MidWalkAndBothFormsOfTheSaveBringBackWhatWasLiveAndPlayOnToTheEnd) {
    TempDir game;
    std::vector<std::string> held = kStartItems;
    const auto story = [](bool opened, bool heard, bool told = false, bool star = false) {
        return std::vector<std::pair<std::string, bool>>{{"CrateOpened", opened},
                                                         {"HeardOfTheLock", heard},
                                                         {"TrapdoorTold", told},
                                                         {"LasersStar", star}};
    };
    const std::vector<std::string> withPin = {"CAMERA", "LIPSTICK", "HAIRPIN", "FINGERPRINT_KIT",
                                              "LSR"};
    const std::string binary = game / "quicksave.tq5";
    const std::string text = game / "quicksave.txt";
    const std::string alive = game / "alive.txt";
    // The frame before F5's: F5 saves the game as this frame left it.
    constexpr std::uint32_t kBeforeSave = 80180;
    constexpr std::uint32_t kSave = 80200;
    const std::vector<PlayCheckpoint> played = {
        {150, kLayerTitle, "non", "", {}, story(false, false), 0},
        {10040, kLayerScene, "cse", "212p", held, story(false, false), 0},
        {12940, kLayerScene, "cse", "212p", held, story(true, false), 0},
        {23060, kLayerScene, "dmo", "202p", held, story(true, false), 0},
        // Wren asks about the crate, her caption on screen.
        {47000, kLayerScene, "dmo", "202p", held, story(true, false), 0},
        // The rumours are told and score; the topics are still offered.
        {59720, kLayerScene, "dmo", "202p", held, story(true, true), 5},
        {72880, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {kBeforeSave, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {kSave, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {81700, kLayerConfirmQuit, "dmo", "202p", withPin, story(true, true), 5},
    };
    const Pictures pictures = {
        {150, "journal_title.png"},
        {10040, "journal_cellar.png"},
        {47000, "journal_conversation.png"},
    };
    const AtCheckpoint atSave = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        if (checkpoint.at == kBeforeSave) {
            const std::string live = LiveState();
            // The save must catch each of them live, or their return would prove nothing.
            for (const char* key :
                 {"animation EGO_WALK", "animation ROUX_FIDGET", "track storeroom.stk",
                  "background autoexec:Knocks_Background$"})
                if (live.find(key) == std::string::npos)
                    return ::testing::AssertionFailure() << "no " << key << " at the save:\n"
                                                         << live;
            if (StateLine(live, "wren").find("walking to") == std::string::npos)
                return ::testing::AssertionFailure() << "Wren does not walk at the save:\n" << live;
            if (!GetGameEngine()->SaveGame(text, "quicksave", false, 0))
                return ::testing::AssertionFailure() << "no text save beside F5's";
            if (LiveState() != live)
                return ::testing::AssertionFailure() << "the text save changed the game: before\n"
                                                     << live << "after\n"
                                                     << LiveState();
            std::ofstream(alive) << live;
        }
        if (checkpoint.at == kSave && !IsSaveFile(binary))
            return ::testing::AssertionFailure() << "F5 saved no game in its frame";
        return ::testing::AssertionSuccess();
    };
    ASSERT_EQ(RunInChild(game, "-window -nosound", "story.jrn", played, true, pictures, atSave), 0);
    for (const std::string& save : {binary, text})
        ASSERT_TRUE(IsSaveFile(save)) << save;
    const std::string saved = ReadFileBytes(alive);
    ASSERT_FALSE(saved.empty());

    const std::vector<std::string> withPick = {"CAMERA", "FINGERPRINT_KIT", "PICK", "LSR"};
    const std::vector<std::string> withLetter = {"CAMERA", "FINGERPRINT_KIT", "PICK", "NOTE",
                                                 "LSR"};
    const std::vector<PlayCheckpoint> restored = {
        // The program as the load left it, before its first frame.
        {0, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        // Wren's walk has ended, before the inventory opens.
        {680, kLayerScene, "dmo", "202p", withPin, story(true, true), 5},
        {6580, kLayerInventory, "dmo", "202p", withPick, story(true, true), 7},
        {16220, kLayerDeath, "dmo", "202p", withPick, story(true, true), 7},
        {20060, kLayerScene, "dmo", "202p", withPick, story(true, true), 7},
        {28900, kLayerScene, "dmo", "202p", withLetter, story(true, true), 12},
        {29780, kLayerCloseUp, "dmo", "202p", withLetter, story(true, true), 12},
        {53780, kLayerCloseUp, "dmo", "202p", withLetter, story(true, true, true), 14},
        {66640, kLayerScene, "lzr", "202p", withLetter, story(true, true, true), 14},
        // F6 has loaded F5's save of the room with one head turned.
        {69900, kLayerScene, "lzr", "202p", withLetter, story(true, true, true), 14},
        // Three heads turned, their beams across the room.
        {75800, kLayerScene, "lzr", "202p", withLetter, story(true, true, true), 14},
        // The star scores; the finished screen shows the final score.
        {90000, kLayerFinished, "lzr", "202p", withLetter, story(true, true, true, true), 19},
    };
    const Pictures later = {
        {6580, "journal_inventory.png"},
        {75800, "journal_lasers.png"},
        {90000, "journal_finished.png"},
    };
    const Walk savedWalk = ReadWalk(saved);
    const AtCheckpoint afterRestore = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        const std::string now = LiveState();
        const Walk walk = ReadWalk(now);
        if (checkpoint.at == 0) {
            const std::vector<int> waited = Waits(saved), waits = Waits(now);
            const auto sameWait = [](int a, int b) {
                return std::abs(a - b) <= static_cast<int>(Playthrough::kStepMs);
            };
            if (ApartFromTheWalk(now) != ApartFromTheWalk(saved) ||
                !std::equal(waited.begin(), waited.end(), waits.begin(), waits.end(), sameWait))
                return ::testing::AssertionFailure()
                       << "saved\n"
                       << saved << "restored\n"
                       << now << "(apart from the walk "
                       << (ApartFromTheWalk(now) == ApartFromTheWalk(saved) ? "alike" : "unlike")
                       << ")";
            constexpr float kSamePlace = 1.5f;
            if (!walk.walking || walk.toX != savedWalk.toX || walk.toZ != savedWalk.toZ ||
                std::hypot(walk.x - savedWalk.x, walk.z - savedWalk.z) > kSamePlace)
                return ::testing::AssertionFailure()
                       << "Wren's walk was " << StateLine(saved, "wren") << ", restored "
                       << StateLine(now, "wren");
        }
        if (checkpoint.at != 680)
            return ::testing::AssertionSuccess();
        // The walk went on to its destination and ended there; the background script, started
        // again, knocked once in its half-second; the ambience still runs.
        constexpr float kArrived = 8.0f;
        if (walk.walking || std::hypot(walk.x - savedWalk.toX, walk.z - savedWalk.toZ) > kArrived)
            return ::testing::AssertionFailure()
                   << "Wren walked to " << savedWalk.toX << " " << savedWalk.toZ << ", and is at "
                   << StateLine(now, "wren");
        if (Knocks() != std::stoi(StateLine(saved, "knocks")) + 1)
            return ::testing::AssertionFailure()
                   << Knocks() << " knocks, " << StateLine(saved, "knocks") << " at the save";
        if (now.find("track storeroom.stk") == std::string::npos)
            return ::testing::AssertionFailure() << "the ambience stopped:\n" << now;
        return ::testing::AssertionSuccess();
    };
    // The rest of the story is replayed as a player replays it, on the replay's own clock of
    // frames: this sanitized build draws at a fraction of a release build's pace and must reach
    // the same moments. (The first run's own text save, taken between two frames, would take
    // the next frame's input on that clock.)
    for (const std::string& save : {binary, text})
        EXPECT_EQ(RunInChild(game, "-window -nosound -restore " + save, "story_restored.jrn",
                             restored, true, later, afterRestore, Replayed::kAsAPlayerDoes),
                  0)
            << save;
}

// The inventory's key as the settings store holds it.
int InventoryKey() {
    return GetGameEngine()->GetRegistry()->GetKeyBinding(UIKeyType_Inventory);
}

std::string RectText(const GRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Where the game view draws: the current scene's rectangle.
GRect GetSceneView() {
    return Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetRect() : GRect();
}

RCBar* ShownBar() {
    return RCBarPopper::Exists() ? RCBarPopper::Get()->GetRCBar() : nullptr;
}

// The game's screens in the cellar of a new game, one program start: the right-click bar and its
// camera bar; captions switched off and glide switched in the game options, then Wren's remark
// spoken with no caption; the controls screen rebinding the inventory to J, after which I opens
// nothing and J the inventory; the help's keyboard page naming J; pause; the LSR book opened by
// the bar's item button, a page turned with the arrow keys and back, and the book closed by the
// bar popped over it; the cinematics button's message box; the console's line setting a flag;
// the fingerprint kit, which a key it has no use for leaves open, lifting the crate's print into
// an item that scores; the sound bar's master volume dragged down, the mixer playing at it, and
// the music switched off there; incremental drawing and mipmapping switched in the graphics bars,
// drawn so and kept; a thumbnail of the camera bar cutting the view to its room angle; and 800 x
// 600 chosen in the graphics bar, kept, and the game going on at that size: the screen, the game
// view and its camera, the bar popped where the click was, the pause button in the new corner
// and the inventory's wider rows; there the help's back button turning a page back and a middle
// click closing it as Escape does, a key the held kit's close-up has no use for leaving it open,
// a click beside the controls screen's box closing it with the keys kept, and the status line,
// fading once the pointer left the top, whole again when it comes back; the bar dragged by its
// strip, the camera bar's first thumbnail cutting to Wren's own view, and the console over it
// taking a middle click and a drag before it closes. Then, while Wren speaks of the camera looked
// at close from the inventory, Escape closes its close-up and leaves her speaking, a drag across
// the inventory moves nothing, and a middle click cuts her short; a drag from the bar's close
// button let go on its item button leaves the bar open and opens nothing; her verbs, opened
// while she walks, offer their close look only once she stands, and a middle click or a drag
// beside them puts them away without turning the view, which the same drag then turns.
// F6 while Madame Roux's topics are offered loads the quick save at once: a load puts the
// chooser away first, so the open topics are no reason to ignore the key.
TEST(Playthrough, TheQuickLoadKeyLoadsWhileTheTopicsAreOffered) {
    TempDir game;
    ASSERT_EQ(RunInChild(game, "-window -nosound", "cellar.jrn", {InTheRoom(22400)}, false), 0);
    const auto inRoom = [](std::uint32_t at) { return InTheRoom(at); };
    // Where Wren stands as F5 saves the game.
    const auto saved = std::make_shared<std::string>();
    const std::vector<Moment> moments = {
        {inRoom(2500),
         [saved] {
             *saved = WrenWalk();
             return Holds(!VerbChooser::IsOpen() && ConsoleWidth() < 0, "topics or console");
         }},
        {inRoom(29500), [] { return Holds(VerbChooser::IsOpen(), "no topics after Talk"); }},
        {inRoom(31000),
         [saved] {
             const std::string now = WrenWalk();
             return Holds(!VerbChooser::IsOpen() && now == *saved,
                          "F6 over the topics: topics " +
                              std::string(VerbChooser::IsOpen() ? "open" : "closed") +
                              ", Wren at " + now + ", saved at " + *saved);
         }},
    };
    EXPECT_EQ(RunMoments(game, "-window -nosound -restore " + (game / "middle.tq5"),
                         "topics_load.jrn", moments),
              0);
}

// The pause button under the pointer: its look, the tip it holds out, and where the interface
// holds the pointer.
std::string PauseButtonUnderThePointer(GPoint pointer) {
    InterfaceMgr* ui = GetInterfaceMgr();
    Layer* global = ui != nullptr ? ui->GetGlobalLayer() : nullptr;
    const auto* button =
        global != nullptr ? dynamic_cast<const Button*>(global->FindControlAt(pointer)) : nullptr;
    if (button == nullptr)
        return "no button under the pointer";
    std::string shown =
        button->mMode == Button::kHover ? "lit" : "mode " + std::to_string(button->mMode);
    shown +=
        ui->mToolTip != nullptr ? ", tip \"" + ui->mToolTip->GetShownText() + "\"" : ", no tip";
    const GPoint held = ui->mLastMousePos;
    shown += ", pointer at " + std::to_string(held.x) + "," + std::to_string(held.y);
    return shown;
}

// F6 with the pointer over the pause button loads a quick save that found the pointer on the
// floor: no move follows the load, yet the loaded interface lights the button and names it at
// once, in the first frame after the load's, as it did before the load.
TEST(Playthrough, ALoadShowsWhatLiesUnderThePointerAtOnce) {
    TempDir game;
    ASSERT_EQ(RunInChild(game, "-window -nosound", "cellar.jrn", {InTheRoom(22400)}, false), 0);
    constexpr GPoint kPause{611, 21};
    const std::string expected = "lit, tip \"Pause the game (P)\", pointer at 611,21";
    const std::vector<Moment> moments = {
        {InTheRoom(4800),
         [&] {
             const std::string now = PauseButtonUnderThePointer(kPause);
             return Holds(now == expected, "before the load: " + now);
         }},
        {InTheRoom(5020),
         [&] {
             if (GetGameEngine() == nullptr)
                 return Holds(false, "no game after the load");
             const SaveJournal& loaded = GetGameEngine()->GetLoadJournal();
             const std::string now = PauseButtonUnderThePointer(kPause);
             return Holds(loaded.mSuccess && loaded.mName.find("quicksave") != std::string::npos &&
                              now == expected,
                          "after the load of \"" + loaded.mName + "\": " + now);
         }},
    };
    EXPECT_EQ(RunMoments(game, "-window -nosound -restore " + (game / "middle.tq5"),
                         "hover_load.jrn", moments),
              0);
}

TEST(Playthrough, TheScreensJournalMeetsEachScreenAndItsSettingTakesEffect) {
    TempDir game;
    const std::vector<std::string>& held = kStartItems;
    const std::vector<std::string> withPrint = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT",
                                                "CRATE_PRINT", "LSR"};
    // The console's line of takes: every item of the demo.
    const std::vector<std::string> everything = {"NOTEBOOK",
                                                 "PENCIL",
                                                 "WATCH",
                                                 "CAMERA",
                                                 "LIPSTICK",
                                                 "HAIRPIN",
                                                 "FINGERPRINT_KIT",
                                                 "CRATE_PRINT",
                                                 "UNKNOWN_PRINT_1",
                                                 "UNKNOWN_PRINT_2",
                                                 "UNKNOWN_PRINT_3",
                                                 "PICK",
                                                 "NOTE",
                                                 "MAGAZINE_PRINT",
                                                 "LABELLED_PRINT",
                                                 "LSR"};
    const auto told = [](bool set) {
        return std::vector<std::pair<std::string, bool>>{{"TrapdoorTold", set}};
    };
    const auto at = [&](std::uint32_t ms, int layer, bool flag = false) {
        return PlayCheckpoint{ms, layer, "cse", "212p", held, told(flag), 0};
    };
    // The moments the callback checks more at.
    constexpr std::uint32_t kStart = 5400, kCameraBar = 6600, kSwitched = 8700, kRemark = 10500,
                            kRebound = 17300, kHelpPage = 20300, kBookTurned = 22600,
                            kBookBar = 23300, kCinematicsOff = 25800, kSoundBar = 37300,
                            kVolume = 38000, kGraphics = 40200, kCut = 42500, kGamma = 46700,
                            kAdvanced = 52700, kFilled = 59300, kScrolled = 62800,
                            kSoundCount = 70800, kExtracted = 73300, kRestarted = 76000,
                            kLarger = 95500, kLargerBar = 96300, kLargerInventory = 98300,
                            kHelpAgain = 100500, kHelpBack = 101300, kFading = 112300,
                            kStatusBack = 112800, kBarMoved = 115300, kWrensView = 117200,
                            kConsoleHeld = 120200, kConsoleShut = 120700, kCameraClose = 122600,
                            kCloseUpEscaped = 123100, kDraggedOver = 123700, kCutShort = 124200,
                            kBarKept = 125800, kVerbsWhileWalking = 128000, kVerbsStanding = 129600,
                            kVerbsClicked = 130400, kVerbsAgain = 131000, kVerbsDragged = 131700,
                            kViewTurned = 132600, kBeforeDebug = 133500, kDebugOn = 136000,
                            kDebugAsked = 137500, kDebugOff = 139300;
    const std::vector<PlayCheckpoint> played = {
        at(kStart, kLayerScene),
        at(kCameraBar, kLayerScene),
        at(kSwitched, kLayerScene),
        at(kRemark, kLayerScene),
        at(16200, kLayerConfigControls),
        at(kRebound, kLayerScene),
        // The old key opens nothing; the new one the inventory.
        at(17800, kLayerScene),
        at(18300, kLayerInventory),
        at(kHelpPage, kLayerGameHelp),
        at(21200, kLayerPause),
        at(kBookTurned, kLayerLSR),
        at(kBookBar, kLayerLSR),
        at(23700, kLayerScene),
        at(24700, kLayerModalMessage),
        at(kCinematicsOff, kLayerScene),
        at(27300, kLayerScene, true),
        at(31000, kLayerFingerprint, true),
        // A key the kit has no use for leaves it open.
        at(31400, kLayerFingerprint, true),
        {35200, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        {kSoundBar, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        {kVolume, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        {kGraphics, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        {kCut, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        // The pause button pauses and goes on again.
        {43800, kLayerPause, "cse", "212p", withPrint, told(true), 2},
        {44400, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        {kGamma, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        {kAdvanced, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        // The bar's item button shows the held kit close; Escape closes it.
        {54000, kLayerCloseUp, "cse", "212p", withPrint, told(true), 2},
        {54800, kLayerScene, "cse", "212p", withPrint, told(true), 2},
        {kFilled, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kScrolled, kLayerInventory, "cse", "212p", everything, told(true), 2},
        // Ctrl+click in the inventory, then the bar's item button back to the inventory.
        {64500, kLayerCloseUp, "cse", "212p", everything, told(true), 2},
        {67700, kLayerInventory, "cse", "212p", everything, told(true), 2},
        {kSoundCount, kLayerScene, "cse", "212p", everything, told(true), 2},
        {71200, kLayerConfirmQuit, "cse", "212p", everything, told(true), 2},
        {71800, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kExtracted, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The restart on the other driver: the story stands where it stood.
        {kRestarted, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The crate's label read on the new display, and put away by the bar's button.
        {83500, kLayerInset, "cse", "212p", everything, told(true), 2},
        {85500, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The book from the console, closed by Ctrl+click, opened again, closed by its button.
        {87500, kLayerLSR, "cse", "212p", everything, told(true), 2},
        {87900, kLayerScene, "cse", "212p", everything, told(true), 2},
        {88800, kLayerLSR, "cse", "212p", everything, told(true), 2},
        {89400, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The larger screen, the bar popped on it, the pause button in its corner, and the
        // inventory there.
        {kLarger, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kLargerBar, kLayerScene, "cse", "212p", everything, told(true), 2},
        {97200, kLayerPause, "cse", "212p", everything, told(true), 2},
        {97600, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kLargerInventory, kLayerInventory, "cse", "212p", everything, told(true), 2},
        {98900, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The help again at its keyboard page, its back button a page before it, and a middle
        // click for Escape closes it.
        {kHelpAgain, kLayerGameHelp, "cse", "212p", everything, told(true), 2},
        {kHelpBack, kLayerGameHelp, "cse", "212p", everything, told(true), 2},
        {102200, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The held kit close; A leaves it there; Escape closes it.
        {103300, kLayerCloseUp, "cse", "212p", everything, told(true), 2},
        {103800, kLayerCloseUp, "cse", "212p", everything, told(true), 2},
        {104500, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The controls screen, closed by a click beside its box with the keys as they were.
        {106300, kLayerConfigControls, "cse", "212p", everything, told(true), 2},
        {106800, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kFading, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kStatusBack, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The bar dragged by its strip, and the camera bar's first thumbnail: Wren's own view.
        {kBarMoved, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kWrensView, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The console over that view takes a middle click and a drag; then it closes.
        {kConsoleHeld, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kConsoleShut, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The camera close while Wren speaks; Escape closes it and she speaks on over the
        // inventory, which a drag leaves as it was; a middle click cuts her short.
        {kCameraClose, kLayerCloseUp, "cse", "212p", everything, told(true), 2},
        {kCloseUpEscaped, kLayerInventory, "cse", "212p", everything, told(true), 2},
        {kDraggedOver, kLayerInventory, "cse", "212p", everything, told(true), 2},
        {kCutShort, kLayerInventory, "cse", "212p", everything, told(true), 2},
        // The bar, left open by a drag from its close button to its item button.
        {kBarKept, kLayerScene, "cse", "212p", everything, told(true), 2},
        // Wren's verbs while she walks and once she stands; put away by a middle click, opened
        // again and put away by a drag; the drag with no verbs open turns the view.
        {kVerbsWhileWalking, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kVerbsStanding, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kVerbsClicked, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kVerbsAgain, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kVerbsDragged, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kViewTurned, kLayerScene, "cse", "212p", everything, told(true), 2},
        // The console's debug commands: the engine's flags, its memory budget and its log.
        {kBeforeDebug, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kDebugOn, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kDebugAsked, kLayerScene, "cse", "212p", everything, told(true), 2},
        {kDebugOff, kLayerScene, "cse", "212p", everything, told(true), 2},
    };
    bool glideAtStart = false, incrementalAtStart = false, mipMapsAtStart = false;
    int volumeAtStart = 0, masterBefore = 0;
    float gammaBefore = 0, lodBefore = 0;
    CameraAngleSpec viewBefore;
    int helpPage = -1;
    int scrolledBefore = -1, heldBefore = -1;
    // The engine's log as it stood before the console's debug commands, and its flags then.
    std::string log;
    std::uintmax_t logBefore = 0;
    unsigned flagsBefore = 0;
    const AtCheckpoint more = [&](Playthrough&, const PlayCheckpoint& checkpoint) {
        Registry& settings = *GetGameEngine()->GetRegistry();
        RCBar* bar = ShownBar();
        auto* help =
            dynamic_cast<GameHelpLayer*>(GetApp()->mLayerMgr->GetLayer(kLayerGameHelp, false));
        const FadingTextControl* status =
            RCBarPopper::Exists() ? RCBarPopper::Get()->GetStatus() : nullptr;
        switch (checkpoint.at) {
        case kHelpAgain:
            helpPage = help != nullptr ? help->GetCurrentPage() : -1;
            if (helpPage < 1)
                return ::testing::AssertionFailure() << "the help is at page " << helpPage;
            break;
        case kHelpBack:
            if (help == nullptr || help->GetCurrentPage() != helpPage - 1)
                return ::testing::AssertionFailure()
                       << "the back button did not turn from page " << helpPage;
            break;
        case 106800:
            if (InventoryKey() != 'J')
                return ::testing::AssertionFailure() << "the inventory's key is " << InventoryKey();
            break;
        case kBarMoved: {
            // Popped centred at 400 300 (its top left at 280 268), dragged 60 up and to the left.
            viewBefore = GetApp()->mCamera->GetAppliedAngle();
            if (bar == nullptr || !bar->IsVisible() || bar->GetRect().left > 230 ||
                bar->GetRect().top > 220)
                return ::testing::AssertionFailure()
                       << "the bar was not dragged: "
                       << (bar != nullptr ? RectText(bar->GetRect()) : std::string("none"));
            break;
        }
        case kWrensView: {
            // The first thumbnail cuts to the view that looks at Wren, close.
            const GVector3 eye = render::GetCameraEyePos(*GetEngine());
            const GVector3 wren = cast::FindActor("WREN")->GetWalkerPosition();
            const float apart = std::hypot(eye.x - wren.x, eye.z - wren.z);
            if (GetApp()->mCamera->GetAppliedAngle().IsEqual(viewBefore) || apart > 150.0f)
                return ::testing::AssertionFailure()
                       << "the first thumbnail did not cut to Wren: the eye " << apart
                       << " from her";
            viewBefore = GetApp()->mCamera->GetAppliedAngle();
            break;
        }
        case kConsoleHeld:
        case kConsoleShut: {
            // Open over the view the drag over it leaves as it was; closed by its key.
            const MiniConsole* console = GetApp()->mMiniConsole;
            const bool open = console != nullptr && console->IsVisible();
            if (open != (checkpoint.at == kConsoleHeld) ||
                !GetApp()->mCamera->GetAppliedAngle().IsEqual(viewBefore))
                return ::testing::AssertionFailure()
                       << "the console is " << (open ? "open" : "shut")
                       << ", or the drag over it moved the camera";
            break;
        }
        case kFading:
        case kStatusBack: {
            // Fading at first; then whole again, the pointer back at the top.
            const bool fading = checkpoint.at == kFading;
            if (status == nullptr || !status->IsVisible() || (status->mFadeTime != 0) != fading)
                return ::testing::AssertionFailure()
                       << "the status line is " << (status == nullptr ? "gone" : "shown")
                       << (status != nullptr && status->mFadeTime != 0 ? ", fading" : "")
                       << (fading ? "; it should fade" : "; it should be whole");
            break;
        }
        case kCameraClose:
        case kCloseUpEscaped:
        case kDraggedOver:
        case kCutShort: {
            // Her line about the camera holds the game (the pointer shows it) until the middle
            // click, which comes a second before its end; over the inventory the drag picks up
            // and scrolls nothing.
            const bool speaks = !GetApp()->mGameState->IsIdle();
            if (speaks != (checkpoint.at != kCutShort))
                return ::testing::AssertionFailure()
                       << "Wren's line on the camera " << (speaks ? "plays" : "is over") << " at "
                       << checkpoint.at << " ms";
            auto* inventory = dynamic_cast<InventoryLayer*>(
                GetApp()->mLayerMgr->GetLayer(kLayerInventory, false));
            if (inventory == nullptr)
                return ::testing::AssertionFailure() << "no inventory under the line";
            const int scrolled = inventory->GetScrollBar()->GetThumbPosition();
            const int heldItem = GetApp()->mFlagMgr->GetEgoActiveInvItem();
            if (checkpoint.at == kCloseUpEscaped) {
                scrolledBefore = scrolled;
                heldBefore = heldItem;
            }
            if (checkpoint.at == kDraggedOver &&
                (scrolled != scrolledBefore || heldItem != heldBefore))
                return ::testing::AssertionFailure()
                       << "the drag over the inventory scrolled it to " << scrolled << " (from "
                       << scrolledBefore << ") or took item " << heldItem << " (held " << heldBefore
                       << ")";
            break;
        }
        case kBarKept:
            if (bar == nullptr || !bar->IsVisible())
                return ::testing::AssertionFailure() << "the drag from the close button closed it";
            break;
        case kVerbsWhileWalking:
        case kVerbsStanding:
        case kVerbsAgain: {
            // Her close look is offered only while she stands.
            const VerbChooser* verbs = VerbChooser::GetCurrent();
            const bool walking = checkpoint.at == kVerbsWhileWalking;
            const bool walks =
                cast::FindActor("WREN")->GetWalkerMgr()->GetState() != ActorWalker::kIdle;
            const auto buttons =
                verbs != nullptr ? verbs->GetButtonVerbs() : std::vector<std::pair<int, bool>>{};
            const auto look = std::find_if(buttons.begin(), buttons.end(), [](const auto& button) {
                return button.first == VerbChooser::kVerbInspect;
            });
            if (verbs == nullptr || walks != walking || look == buttons.end() ||
                look->second == walking)
                return ::testing::AssertionFailure()
                       << "her verbs " << (verbs != nullptr ? "open" : "shut") << ", she "
                       << (walks ? "walks" : "stands") << ", her close look "
                       << (look == buttons.end() ? "missing"
                                                 : (look->second ? "offered" : "held back"));
            viewBefore = GetApp()->mCamera->GetAppliedAngle();
            break;
        }
        case kVerbsClicked:
        case kVerbsDragged:
        case kViewTurned: {
            const bool turned = !GetApp()->mCamera->GetAppliedAngle().IsEqual(viewBefore);
            if (VerbChooser::IsOpen() || turned != (checkpoint.at == kViewTurned))
                return ::testing::AssertionFailure()
                       << "her verbs " << (VerbChooser::IsOpen() ? "open" : "shut") << ", the view "
                       << (turned ? "turned" : "as it was");
            break;
        }
        case kStart:
            glideAtStart = settings.GetCameraGlide();
            mipMapsAtStart = settings.GetMipMapping();
            if (!settings.GetCaptions(false))
                return ::testing::AssertionFailure() << "the captions were off from the start";
            break;
        case kCameraBar:
            if (bar == nullptr || !bar->mCameraBar.IsVisible())
                return ::testing::AssertionFailure() << "no camera bar under the bar";
            break;
        case kSwitched:
            if (settings.GetCaptions(true) || settings.GetCameraGlide() == glideAtStart)
                return ::testing::AssertionFailure()
                       << "captions " << settings.GetCaptions(true) << ", glide "
                       << settings.GetCameraGlide() << " (at the start " << glideAtStart << ")";
            break;
        case kRemark:
            // Wren speaks her remark, and nothing shows it.
            if (LiveState().find("animation ECSE0000001") == std::string::npos)
                return ::testing::AssertionFailure() << "no remark under way:\n" << LiveState();
            if (!GetCaptionMgr()->GetCaptions().empty())
                return ::testing::AssertionFailure() << "a caption shows with captions off";
            break;
        case kRebound:
            if (InventoryKey() != 'J')
                return ::testing::AssertionFailure() << "the inventory's key is " << InventoryKey();
            break;
        case kBookTurned:
        case kBookBar: {
            // Right turned the book to its second page, Left back to its first.
            auto* book = dynamic_cast<LSRLayer*>(GetApp()->mLayerMgr->GetLayer(kLayerLSR, false));
            const int page = checkpoint.at == kBookTurned ? 1 : 0;
            if (book == nullptr || book->GetCurrentPage() != page)
                return ::testing::AssertionFailure()
                       << "the book is not at page " << page << ": "
                       << (book != nullptr ? book->GetCurrentPage() : -1);
            if (checkpoint.at == kBookBar && bar == nullptr)
                return ::testing::AssertionFailure() << "no bar over the book";
            break;
        }
        case kCinematicsOff:
            if (settings.GetCinematics())
                return ::testing::AssertionFailure() << "the cinematics are still on";
            break;
        case kSoundBar:
            volumeAtStart = settings.GetVolume(Registry::kSoundAll);
            break;
        case kVolume: {
            // Before the graphics bar opens.
            incrementalAtStart = GetGameEngine()->IsIncrementalRendering();
            // The master volume dragged down, and the mixer playing at it.
            const GSoundMgr* mixer = GetGameEngine()->m_SoundMgr.get();
            const int volume = settings.GetVolume(Registry::kSoundAll);
            if (volume >= volumeAtStart ||
                (mixer != nullptr && std::lround(mixer->masterVolume.load()) != volume))
                return ::testing::AssertionFailure()
                       << "the master volume is " << settings.GetVolume(Registry::kSoundAll) << ", "
                       << volumeAtStart << " before the drag";
            // The music's switch clicked off, and kept so.
            if (settings.GetSoundEnabled(Registry::kSoundMusic) ||
                !settings.GetSoundEnabled(Registry::kSoundSFX))
                return ::testing::AssertionFailure()
                       << "the music is " << settings.GetSoundEnabled(Registry::kSoundMusic)
                       << ", the effects " << settings.GetSoundEnabled(Registry::kSoundSFX);
            break;
        }
        case kGraphics: {
            viewBefore = GetApp()->mCamera->GetAppliedAngle();
            // Each choice drawn with and kept for the next start.
            const bool incremental = GetGameEngine()->IsIncrementalRendering();
            if (incremental == incrementalAtStart ||
                settings.GetIncrementalRendering(!incremental) != incremental ||
                settings.GetMipMapping() == mipMapsAtStart)
                return ::testing::AssertionFailure()
                       << "incremental drawing " << incremental << " (kept "
                       << settings.GetIncrementalRendering(!incremental) << "), mipmapping "
                       << settings.GetMipMapping() << "; before, " << incrementalAtStart << " and "
                       << mipMapsAtStart;
            break;
        }
        case kCut:
            // The thumbnail's view is the camera's now.
            if (bar == nullptr || !bar->mCameraBar.IsVisible() ||
                GetApp()->mCamera->GetAppliedAngle().IsEqual(viewBefore))
                return ::testing::AssertionFailure() << "the thumbnail cut to no other view";
            gammaBefore = render::GetRenderSettings().m_Gamma;
            lodBefore = render::GetRenderSettings().m_LodFactor;
            break;
        case kGamma: {
            // Dragged right: brighter on the screen and kept.
            const float gamma = render::GetRenderSettings().m_Gamma;
            if (!(gamma > gammaBefore) || std::fabs(settings.GetGamma(0) - gamma) > 1e-4f)
                return ::testing::AssertionFailure()
                       << "gamma " << gamma << " (kept " << settings.GetGamma(0) << "), before "
                       << gammaBefore;
            break;
        }
        case kAdvanced: {
            // Each choice drawn with and kept: the least detail, high texture quality, lighting
            // with light maps on flat models, interpolation off and trilinear filtering on.
            const render::GRenderSettings& drawn = render::GetRenderSettings();
            if (settings.GetLod() != 0 || drawn.m_LodFactor == lodBefore ||
                settings.GetSurfaceQuality() != 2 ||
                settings.GetModelShadeMode() != render::kModelPlain ||
                settings.GetSceneShadeMode() != render::kSceneLMaps ||
                drawn.m_ModelShadeMode != render::kModelPlain ||
                drawn.m_SceneShadeMode != render::kSceneLMaps || settings.GetInterpolation() ||
                !settings.GetTrilinearFiltering(false))
                return ::testing::AssertionFailure()
                       << "detail " << settings.GetLod() << " (lod " << drawn.m_LodFactor
                       << ", before " << lodBefore << "), quality " << settings.GetSurfaceQuality()
                       << ", shading " << settings.GetModelShadeMode() << "/"
                       << settings.GetSceneShadeMode() << " drawn " << drawn.m_ModelShadeMode << "/"
                       << drawn.m_SceneShadeMode << ", interpolation "
                       << settings.GetInterpolation() << ", trilinear "
                       << settings.GetTrilinearFiltering(false);
            masterBefore = settings.GetVolume(Registry::kSoundAll);
            break;
        }
        case kSoundCount: {
            // The options bar's own thumb moved the master volume down, and the sound bar's
            // fewer sounds at once.
            const int master = settings.GetVolume(Registry::kSoundAll);
            if (master >= masterBefore || settings.GetSoundMax() >= 16)
                return ::testing::AssertionFailure()
                       << "master " << master << " (before " << masterBefore << "), most sounds "
                       << settings.GetSoundMax();
            break;
        }
        case kExtracted:
            if (std::ifstream copy(game / "extracted/MSGBOX.TXT"); !copy || copy.peek() == EOF)
                return ::testing::AssertionFailure() << "the console's copy is not there";
            break;
        case kRestarted:
            // The display built again on the chosen driver, the software renderer.
            // A driver named by its GUID.
            if (constexpr int kByGuid = 6; settings.GetDisplayMode().mRendererKind != kByGuid ||
                                           GetDisplayState().mDriverIndex != 0)
                return ::testing::AssertionFailure()
                       << "rasterizer " << settings.GetDisplayMode().mRendererKind << ", driver "
                       << GetDisplayState().mDriverIndex;
            break;
        case kLargerInventory: {
            // Laid out for the larger screen: all sixteen plates on its one page.
            auto* inventory = dynamic_cast<InventoryLayer*>(
                GetApp()->mLayerMgr->GetLayer(kLayerInventory, false));
            if (inventory == nullptr)
                return ::testing::AssertionFailure() << "no inventory";
            const GSize screen = GetScreenRect().GetSize();
            const std::size_t page = static_cast<std::size_t>(InventoryLayer::Columns(screen)) *
                                     static_cast<std::size_t>(InventoryLayer::ShownRows(screen));
            const auto& plates = inventory->GetPlates();
            const auto shown = static_cast<std::size_t>(
                std::count_if(plates.begin(), plates.end(),
                              [](const Plate* plate) { return plate->IsVisible(); }));
            const bool scrolls =
                inventory->GetScrollBar() != nullptr && inventory->GetScrollBar()->IsVisible();
            if (plates.size() != everything.size() || shown != std::min(page, plates.size()) ||
                scrolls != (plates.size() > page))
                return ::testing::AssertionFailure()
                       << plates.size() << " plates, " << shown << " shown on a page of " << page
                       << ", scroll bar " << scrolls;
            break;
        }
        case kLarger: {
            // Chosen and kept; the screen, the game view and its camera at that size.
            const GDisplayMode kept = settings.GetDisplayMode();
            const GRect screen(0, 0, 800, 600);
            const GRect drawn = GetSceneView();
            if (kept.mWidth != 800 || kept.mHeight != 600 || GetScreenRect() != screen ||
                GetGameEngine()->GetViewportRect() != screen ||
                GetApp()->mCamera->GetViewRect() != screen || drawn != screen)
                return ::testing::AssertionFailure()
                       << "kept " << kept.mWidth << " x " << kept.mHeight << ", screen "
                       << RectText(GetScreenRect()) << ", viewport "
                       << RectText(GetGameEngine()->GetViewportRect()) << ", camera "
                       << RectText(GetApp()->mCamera->GetViewRect()) << ", scene "
                       << RectText(drawn);
            break;
        }
        case kBeforeDebug: {
            // Where the game writes its log: the run's log directory, as it starts.
            log = RunLogDirectory() + "/tq5.log";
            std::error_code none;
            logBefore =
                std::filesystem::exists(log, none) ? std::filesystem::file_size(log, none) : 0;
            flagsBefore = GetEngine()->m_DebugCategories;
            if ((flagsBefore &
                 (DebugCategoryBit(kDebugShowBoundBoxes) | DebugCategoryBit(kDebugShowStats))) != 0)
                return ::testing::AssertionFailure()
                       << "the boxes or the statistics are on already";
            break;
        }
        case kDebugOn: {
            // The log and the boxes on; the budget the console gave, split 40 / 25 / the rest;
            // the loaded surfaces listed in the log once, the game's own sprites among them.
            const Ventrix& engine = *GetEngine();
            const unsigned on =
                DebugCategoryBit(kDebugEnableLogsIndex) | DebugCategoryBit(kDebugShowBoundBoxes);
            std::ifstream in(log, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(logBefore));
            const std::string written((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
            const std::string header =
                "Name                                X    Y   Bytes    Type Lock      Age";
            std::size_t headers = 0;
            for (std::size_t at = written.find(header); at != std::string::npos;
                 at = written.find(header, at + 1))
                ++headers;
            if ((engine.m_DebugCategories & on) != on || engine.m_SurfaceBudget != 13421773u ||
                engine.m_SurfaceCacheBudget != 8388608u || engine.m_HeapLimit != 11744051u ||
                headers != 1 || written.find(" sprite ") == std::string::npos ||
                written.find("Total") == std::string::npos)
                return ::testing::AssertionFailure()
                       << "flags " << engine.m_DebugCategories << ", budget " << engine.m_HeapLimit
                       << " / " << engine.m_SurfaceBudget << " / " << engine.m_SurfaceCacheBudget
                       << ", " << headers << " listings in the log's new lines:\n"
                       << written.substr(0, 600);
            flagsBefore = engine.m_DebugCategories;
            break;
        }
        case kDebugAsked: {
            // The boxes already on, asking for them with the mip-map switch changed nothing;
            // the statistics toggled on.
            const unsigned flags = GetEngine()->m_DebugCategories;
            if (flags != (flagsBefore | DebugCategoryBit(kDebugShowStats)))
                return ::testing::AssertionFailure()
                       << "flags " << flags << ", before " << flagsBefore;
            break;
        }
        case kDebugOff: {
            // The statistics toggled off again, the boxes and the mip-map switch cleared; the
            // log stays on.
            const unsigned flags = GetEngine()->m_DebugCategories;
            if (flags != (flagsBefore & ~(DebugCategoryBit(kDebugShowBoundBoxes) |
                                          DebugCategoryBit(kDebugNoMipMap))))
                return ::testing::AssertionFailure()
                       << "flags " << flags << ", before " << flagsBefore;
            break;
        }
        case kLargerBar: {
            // Popped centred on the click at the larger screen's centre.
            if (bar == nullptr)
                return ::testing::AssertionFailure() << "no bar on the larger screen";
            const GRect& at = bar->GetRect();
            if (std::abs((at.left + at.right) / 2 - 400) > 2)
                return ::testing::AssertionFailure() << "the bar stands at " << RectText(at);
            break;
        }
        default:
            break;
        }
        return ::testing::AssertionSuccess();
    };
    const Pictures pictures = {{kHelpPage, "journal_help_keys.png"},
                               {kLarger, "journal_larger_screen.png"},
                               {kLargerInventory, "journal_larger_inventory.png"}};
    EXPECT_EQ(RunInChild(game, "-window -nosound", "screens.jrn", played, false, pictures, more),
              0);
}

} // namespace
