// The library off the hall, played from its journal, one program start: the talk with Tobiah
// on its own cameras (an animation cutting and gliding between them, a line's cue letting the
// next begin early, a voice from off the stage in its speaker's colour), the chat, topic and
// visit counts its script sets, his candle and matches taken and combined by script, the
// inventory a topic opens over the talk and the topics that wait for it to close, the
// almanac's close look with its sound track stopped and a screen shot taken, a quick save
// loaded back with the rain falling again, left behind when Wren goes back to the hall; then the
// fingerprint kit on the almanac, whose print a card of Tobiah's folder names as it stays open.
#include "tests/app/playthrough_run.h"

#include "app/actions/conversation.h"
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/time_blocks.h"
#include "app/screens/caption.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/layer_mgr.h"
#include "app/world/camera/camera.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/storage/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// The library's story flags, in the order the journal sets them.
const std::vector<std::string> kFlags = {"LibGreeted",    "LibWeather",      "LibCandleGiven",
                                         "LibCandleLit",  "LibMatchesAsked", "LibMatchesShown",
                                         "LibAlmanacRead"};
const std::vector<std::string> kStartItems = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};
// The candle lit: the candle used up into the lit one, the matches kept.
const std::vector<std::string> kWithCandle = {"MATCHES",         "CAMERA",     "LIPSTICK",
                                              "FINGERPRINT_KIT", "LIT_CANDLE", "LSR"};

// The candle lit and the almanac's print matched by the folder's card: the print kept.
const std::vector<std::string> kWithPrint = {
    "MATCHES", "CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "MAGAZINE_PRINT", "LIT_CANDLE", "LSR"};

PlayCheckpoint At(std::uint32_t at, const char* location, int flagsSet,
                  const std::vector<std::string>& items = kStartItems, int layer = kLayerScene,
                  int score = 0) {
    PlayCheckpoint checkpoint{at, layer, location, "212p", items, {}, score};
    for (std::size_t i = 0; i < kFlags.size(); ++i)
        checkpoint.flags.emplace_back(kFlags[i], static_cast<int>(i) < flagsSet);
    return checkpoint;
}

// The camera's eye within a few units of a point, and its field of view in degrees.
AssertionResult EyeAt(float x, float y, float z, float fov) {
    const CameraAngle& angle = GetApp()->mCamera->GetAngle();
    const GVector3 eye = angle.GetCameraPosition();
    const float degrees = angle.GetFOV() * 57.29578f;
    if (std::hypot(eye.x - x, eye.y - y, eye.z - z) < 4.0f && std::abs(degrees - fov) < 0.5f)
        return AssertionSuccess();
    return AssertionFailure() << "the camera's eye is at " << eye.x << " " << eye.y << " " << eye.z
                              << " with a view of " << degrees << " degrees";
}

// One of the talk's two close cameras, with their narrow view: on Tobiah or on Wren, whichever
// the last line turned to.
AssertionResult OnTalkCamera() {
    auto onTobiah = EyeAt(290, 130, 250, 45);
    return onTobiah ? onTobiah : EyeAt(470, 140, 60, 45);
}

AssertionResult Says(const char* words) {
    return CaptionSays(words) ? AssertionSuccess()
                              : AssertionFailure() << "no caption says \"" << words << "\"";
}

bool Talking() {
    Stage* stage = Stage::mpCurrentStage;
    return stage != nullptr && stage->mConversations != nullptr &&
           stage->mConversations->GetCurrent() != nullptr;
}

bool RainFalls() {
    for (const auto& track : GetApp()->mSoundTrackMgr->GetRunningTracks())
        if (track->GetName().find("lib_rain") != std::string::npos)
            return true;
    return false;
}

int Variable(const char* name) {
    int variable = -1;
    return GameVarTable::Lookup(name, variable) ? GetApp()->mFlagMgr->GetIntVariable(variable) : -1;
}

bool FlagSet(const char* name) {
    int flag = -1;
    return FlagTable::Lookup(name, flag) && GetApp()->mFlagMgr->IsGameFlagSet(flag);
}

// The caption holding these words is drawn in Wren's caption colour, which is not the one a
// noun without a colour of its own (the folder) gets.
AssertionResult InWrensColour(const std::string& words) {
    CaptionMgr* captions = GetCaptionMgr();
    Font* wren = captions->GetColorFont(captions->GetColorForName("WREN"));
    Font* folder = captions->GetColorFont(captions->GetColorForName("CROW"));
    if (wren == folder)
        return AssertionFailure() << "Wren's colour is the folder's";
    for (const auto& caption : captions->GetCaptions())
        if (caption->mText.find(words) != std::string::npos)
            return caption->mFont == wren
                       ? AssertionSuccess()
                       : AssertionFailure() << "\"" << words << "\" is not in Wren's colour";
    return AssertionFailure() << "no caption says \"" << words << "\"";
}

int Noun(const char* name) {
    return NounTable::GetId(name);
}

int Verb(const char* name) {
    return VerbTable::GetId(name);
}

int LibraryVisits() {
    int library = 0, noon = 0;
    FindLocationByCode("lib", library);
    FindTimeBlockByCode("212p", noon);
    return GetApp()->mFlagMgr->GetEgoLocationCount(library, noon);
}

// The verbs of the topics offered now, those the player can choose.
std::vector<int> TopicsOffered() {
    std::vector<int> verbs;
    if (VerbChooser* chooser = VerbChooser::GetCurrent())
        for (const auto& [verb, enabled] : chooser->GetButtonVerbs())
            if (enabled)
                verbs.push_back(verb);
    return verbs;
}

bool Offers(int verb) {
    const std::vector<int> verbs = TopicsOffered();
    return std::find(verbs.begin(), verbs.end(), verb) != verbs.end();
}

// Wren stands at the library's door facing the almanac on the bookcase: the heading the walker
// turns to for the point (17, 217), the almanac's middle, seen from (256, 40).
AssertionResult FacingTheAlmanac() {
    Scene* scene = Scene::mpCurrentScene;
    Actor* wren =
        scene != nullptr && scene->mpSceneData != nullptr ? scene->mpSceneData->GetEgo() : nullptr;
    float heading = -1.0f;
    if (wren == nullptr || !wren->GetHeading(heading))
        return AssertionFailure() << "no Wren to face anything";
    const float toward = std::atan2(17.0f - 256.0f, 217.0f - 40.0f) + 6.2831853f;
    if (std::abs(heading - toward) < 0.1f)
        return AssertionSuccess();
    return AssertionFailure() << "Wren faces " << heading << ", the almanac lies at " << toward;
}

bool Holding(const char* item) {
    return GetInvItemNoun(GetApp()->mFlagMgr->GetEgoActiveInvItem()) == Noun(item);
}

AssertionResult All(std::initializer_list<std::pair<bool, const char*>> seen) {
    for (const auto& [holds, what] : seen)
        if (!holds)
            return AssertionFailure() << "not seen: " << what;
    return AssertionSuccess();
}

// The journal plays the library from a new game: through the hall's east door; Tobiah's talk
// opens close on him and the room's animation cuts to Wren halfway through his greeting, whose
// cue starts her answer while his caption still shows; Madame Roux calls from the hall and the
// animation takes the view back to him; the weather topic starts the rain, the cellar topic
// hands over and lights the candle; asked again, Tobiah wants to see his matches and the
// inventory opens over the talk: the matches picked up there, Escape closes it and the topics
// come back, the talk's close cameras keeping their narrow view through it all; the cross ends
// the talk on the whole room; F5 saves; the almanac's look reads the forecast, photographs it
// and stops the rain; F6 loads the save, and the door takes Wren back to the hall without the
// rain. Back in the library the held fingerprint kit is no use on Wren herself; on the almanac
// she turns to it and the kit opens; its print on the card asks whose it is, Tobiah's folder of
// print cards offers its cards over the kit, and the matching one gives her the print and scores;
// on the bookcase's manuscripts the kit brings a print into sight, which she remarks on; the
// folder's label, read to herself, shows in her colour.
TEST(JournalHall,
     TheLibraryJournalTalksToTobiahOnTheTalksCamerasLoadsItsQuickSaveAndMatchesAPrint) {
    TempDir game;
    const std::vector<Moment> moments = {
        {At(23000, "hal", 0), {}},
        {At(40000, "lib", 0),
         [] {
             return All({{Variable("LibTopicsLeft") == 1, "Tobiah has topics to talk of"},
                         {!Talking(), "no talk yet"}});
         }},
        {At(47000, "lib", 0),
         [] {
             if (!Talking())
                 return AssertionFailure() << "the talk has not begun";
             auto held = EyeAt(290, 130, 250, 45);
             return held ? Says("Mind the ladder") : held;
         }},
        {At(49500, "lib", 0),
         [] {
             auto held = EyeAt(470, 140, 60, 45);
             if (held)
                 held = Says("Mind the ladder");
             return held ? Says("Only if it is a good book") : held;
         }},
        {At(53000, "lib", 0),
         [] {
             auto held = EyeAt(290, 130, 250, 45);
             return held ? Says("Those books go back on the shelf") : held;
         }},
        // The talk's own action has ended: the view is still the dialogue camera's, close and
        // narrow, not the room's wider one put back over it.
        {At(57000, "lib", 1),
         [] {
             const FlagMgr& flags = *GetApp()->mFlagMgr;
             auto held =
                 All({{Talking() && VerbChooser::IsOpen(), "his topics offered"},
                      {flags.GetChatCount(Noun("TOBIAH")) == 1, "a chat with Tobiah counted"},
                      {LibraryVisits() == 10, "the library counting ten visits"},
                      {!RainFalls(), "no rain yet"}});
             return held ? OnTalkCamera() : held;
         }},
        {At(67500, "lib", 2),
         [] {
             const FlagMgr& flags = *GetApp()->mFlagMgr;
             auto held = All({{flags.GetTopicCount(Noun("TOBIAH"), Verb("T_INTRODUCE")) == 1,
                               "the introductions counted as talked through"},
                              {Variable("AlmanacRain") == 1, "the forecast noted"},
                              {RainFalls(), "the rain on the window"},
                              {VerbChooser::IsOpen(), "his topics offered again"}});
             return held ? OnTalkCamera() : held;
         }},
        {At(76000, "lib", 4, kWithCandle), [] { return Says("A light for the cellar"); }},
        // Asked of the cellar again, Tobiah wants to see his matches: the inventory opens over
        // the talk and takes the player's clicks; his topics wait under it.
        {At(82500, "lib", 5, kWithCandle, kLayerInventory),
         [] {
             return All({{Talking(), "the talk waiting under the inventory"},
                         {!VerbChooser::IsOpen(), "no topics over the inventory"}});
         }},
        // The matches picked up in the inventory: held, and the talk still on.
        {At(84200, "lib", 5, kWithCandle, kLayerInventory),
         [] {
             return All({{Holding("MATCHES"), "Wren holding the matches"},
                         {Talking(), "the talk still waiting"},
                         {!VerbChooser::IsOpen(), "the item's verbs gone"}});
         }},
        // Escape closed the inventory, not the talk: his topics are back on the talk's camera.
        {At(85200, "lib", 5, kWithCandle),
         [] {
             auto held = All({{Talking() && VerbChooser::IsOpen(), "his topics back"},
                              {Holding("MATCHES"), "the matches still in hand"}});
             return held ? OnTalkCamera() : held;
         }},
        // Wren holds the matches up, her caption without a voice beside his answer.
        {At(88000, "lib", 5, kWithCandle),
         [] {
             auto held = All({{CaptionSays("Dry as a bone"), "his answer on the screen"},
                              {CaptionSays("holds up the matches"), "Wren's caption with it"}});
             return held ? OnTalkCamera() : held;
         }},
        {At(95000, "lib", 6, kWithCandle),
         [] {
             if (Talking() || VerbChooser::IsOpen())
                 return AssertionFailure() << "the talk is still on";
             const int talks = GetApp()->mFlagMgr->GetNounVerbCount(Noun("TOBIAH"), Verb("TALK"));
             if (talks != 1)
                 return AssertionFailure() << "the talk that gave the candle counted " << talks;
             return EyeAt(744, 388, 256, 60);
         }},
        {At(99000, "lib", 6, kWithCandle),
         [] {
             auto held = EyeAt(260, 200, 190, 60);
             return held ? Says("Showers at noon") : held;
         }},
        {At(103500, "lib", 7, kWithCandle),
         [] {
             const std::string shot =
                 GetGameEngine()->GetRegistry()->GetScreenShotDirectory() + "ScreenShot_000.png";
             return All({{std::filesystem::exists(shot), "the almanac's picture among the shots"},
                         {!RainFalls(), "the shower passed"}});
         }},
        {At(106000, "lib", 6, kWithCandle),
         [] {
             auto held = All({{RainFalls(), "the rain falling again in the loaded game"},
                              {!CaptionSays("shower has passed"), "the later words gone"}});
             return held ? EyeAt(744, 388, 256, 60) : held;
         }},
        {At(120000, "hal", 6, kWithCandle),
         [] {
             return All({{!RainFalls(), "the rain left behind in the library"}});
         }},
        // Back in the library, the held kit offered to Wren herself: no use on her.
        {At(145000, "lib", 6, kWithCandle), [] { return Says("That is no use here"); }},
        // Offered to the almanac, Wren turns to it where she stands and the kit opens on it.
        {At(150000, "lib", 6, kWithCandle, kLayerFingerprint), [] { return FacingTheAlmanac(); }},
        // Its print on the card, she asks whose it is: Tobiah's folder has no talk of its own, and
        // its cards come up over the kit as the topics to choose from.
        {At(158000, "lib", 6, kWithCandle, kLayerFingerprint),
         [] {
             auto held = All({{Offers(Verb("T_WEATHER")), "the matching card offered"},
                              {Offers(Verb("T_INTRODUCE")), "the other card offered"},
                              {Variable("MagazineTalk") == 0, "whose it is still open"}});
             return held ? Says("Whose print is this?") : held;
         }},
        // The weather's card matches: she names Madame Roux, the match settles it and scores,
        // and the print is hers.
        {At(162500, "lib", 6, kWithPrint, kLayerFingerprint, 2),
         [] {
             auto held = All({{Variable("MagazineTalk") == 1, "whose print it is settled"},
                              {CaptionSays("Then that settles it"), "the answer's line"}});
             return held ? Says("Madame Roux's card") : held;
         }},
        // Her word said, the kit closes on the library, its cards put away with it.
        {At(164500, "lib", 6, kWithPrint, kLayerScene, 2),
         [] {
             return All({{!VerbChooser::IsOpen(), "no cards left offered"}});
         }},
        // On the bookcase's manuscripts the first print brushed into sight: Wren's remark on it,
        // noted as said so that it is said once in the game.
        {At(178000, "lib", 6, kWithPrint, kLayerFingerprint, 2),
         [] {
             auto held = All({{FlagSet("ParchSeen1"), "the first print's remark noted"},
                              {!FlagSet("ParchSeen2"), "the second print unseen"}});
             return held ? Says("A thumb, pressed hard into the corner") : held;
         }},
        // Escape closes the kit on the library; the remark stays noted.
        {At(182000, "lib", 6, kWithPrint, kLayerScene, 2),
         [] {
             return All({{FlagSet("ParchSeen1"), "the first print's remark noted"}});
         }},
        // A look at the folder: its label, read to herself, a line no one speaks, is shown in the
        // colour of the one who plays, not in the folder's own.
        {At(186500, "lib", 6, kWithPrint, kLayerScene, 2),
         [] { return InWrensColour("Household prints"); }},
    };
    EXPECT_EQ(RunMoments(game, "-window", "hall.jrn", moments), 0);
}

} // namespace
