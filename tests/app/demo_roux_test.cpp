// The storeroom's conversation with Madame Roux, played through the demo's own archive: the
// player talks to her, her greeting shows its caption in her colour and her mouth moves while
// she speaks.
#include "app/actions/action_data.h"
#include "app/actions/dialogue_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actions/nvc_action.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/screens/caption_mgr.h"
#include "app/world/camera/camera.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/string_utils.h"
#include "engine/display/font.h"
#include "engine/display/surface.h"
#include "engine/render/anim_ops.h"
#include "engine/render/texture.h"
#include "engine/render/texture_ops.h"
#include "tests/app/demo_run_fixture.h"
#include "tq5_paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The pixels of the mouth's part of a face's composed texture (the demo's faces have their
// eyes and lids in the top half, the mouth in the lowest third), row after row: blinks and
// glances leave them as they are.
std::vector<std::uint32_t> MouthPixels(GameEngine& game, ActorFace& face) {
    std::vector<std::uint32_t> pixels;
    render::GTexture* texture = render::GetTexture(game, face.GetFaceTexture());
    GSurface* surface = texture != nullptr ? texture->GetSurface(0) : nullptr;
    if (surface == nullptr)
        return pixels;
    for (int y = surface->GetHeight() * 5 / 8; y < surface->GetHeight(); ++y)
        for (int x = 0; x < surface->GetWidth(); ++x)
            pixels.push_back(surface->GetPixel(x, y));
    return pixels;
}

Actor* Roux() {
    return GetApp()->mAnimator->FindActorByNoun(NounTable::GetId("LANDLADY"));
}

} // namespace

// Talking to Madame Roux opens her conversation: Wren greets her, then Roux answers; each
// greeting's caption is on screen in its speaker's colour from "fontcolor.txt", Roux's face
// texture changes while she speaks (her lip sync reaches her mouth), and after the greeting
// her mouth is closed again.
TEST_F(DemoRoomRun, TalkingToMadameRouxShowsHerGreetingInHerColourWhileHerMouthMoves) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    Actor* roux = Roux();
    ASSERT_NE(roux, nullptr);
    ActorFace* face = roux->GetFace();
    ASSERT_NE(face, nullptr);
    CaptionMgr* captions = GetCaptionMgr();
    DialogueMgr* dialogue = GetDialogueMgr();
    ASSERT_NE(captions, nullptr);
    ASSERT_NE(dialogue, nullptr);
    const std::vector<std::uint32_t> resting = MouthPixels(*game, *face);
    ASSERT_FALSE(resting.empty()) << "her face has no texture";

    ActionMgr* actions = app->mActionMgr;
    NounObject* object = actions->GetCurrentNouns()->GetObject(NounTable::GetId("LANDLADY"));
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(actions->ExecuteAction(object->GetNoun(), VerbTable::GetId("TALK"), object));

    std::vector<std::string> spoken, colours;
    bool rouxSpoke = false, mouthMoved = false;
    for (int i = 0; i < 2000 && !(rouxSpoke && dialogue->GetLines().empty()); ++i) {
        Frame(*game, 20);
        for (const auto& caption : captions->GetCaptions())
            if (std::find(spoken.begin(), spoken.end(), caption->mText) == spoken.end()) {
                spoken.push_back(caption->mText);
                colours.push_back(caption->mFont != nullptr ? caption->mFont->GetName() : "");
            }
        const bool rouxSpeaking =
            !dialogue->GetLines().empty() && dialogue->GetLines().front()->mActor == roux;
        rouxSpoke = rouxSpoke || rouxSpeaking;
        if (rouxSpeaking && MouthPixels(*game, *face) != resting)
            mouthMoved = true;
    }
    EXPECT_EQ(spoken, (std::vector<std::string>{
                          "Good afternoon, Madame Roux. I did not hear you come down.",
                          "Good afternoon, my dear. These old stairs know my feet."}))
        << Boxes();
    EXPECT_EQ(colours, (std::vector<std::string>{"f_lime", "f_lavender"}));
    EXPECT_TRUE(rouxSpoke) << "her line never played";
    EXPECT_TRUE(mouthMoved) << "her face stayed as it was while she spoke";
    for (int i = 0; i < 50; ++i)
        Frame(*game, 20);
    EXPECT_EQ(MouthPixels(*game, *face), resting) << "her mouth is closed after the greeting";
    app->mStageMgr->Shutdown();
}

// A Ctrl-click on Madame Roux, pressed with the mouse and Ctrl as the player presses them, inspects
// her from her model's inspect view, as every inspection of her does; her figure fills more of
// the screen, Wren says who she is under her caption and the view goes back.
// Leaving the room while a morph plays on her stops the morph with the stage, before her models go:
// none is left playing, none is left recorded.
TEST_F(DemoRoomRun, ACtrlClickInspectsMadameRouxFromHerOwnViewAndHerMorphEndsWithTheRoom) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App& app = *GetApp();
    Actor* roux = Roux();
    ASSERT_NE(roux, nullptr);
    const InspectAngle view = roux->GetInspectAngle();
    ASSERT_TRUE(view.IsSet());
    const CameraAngle before = app.mCamera->GetAngle();
    const auto* figure = dynamic_cast<GameModel*>(render::GetModel(*game, roux->mHandle));
    ASSERT_NE(figure, nullptr);
    const auto area = [](const GRect& r) { return (r.right - r.left) * (r.bottom - r.top); };
    const int roomArea = area(figure->GetLastDrawnRect());

    const std::optional<GPoint> at = PointOn(*game, *roux);
    ASSERT_TRUE(at.has_value()) << "she is nowhere on the screen";
    CtrlClick(*game, *at);
    const NVCAction& action = app.mActionMgr->GetCurrentAction();
    EXPECT_EQ(action.mNoun, NounTable::GetId("LANDLADY"));
    EXPECT_EQ(action.mVerb, VerbTable::GetId("INSPECT"));
    for (int i = 0; i < 100 && app.mCamera->GetLastObject() != roux; ++i)
        Frame(*game, 33);
    ASSERT_EQ(app.mCamera->GetLastObject(), roux) << "the inspection was refused";
    EXPECT_NEAR(app.mCamera->GetAngle().mHorizAngle, view.mHorizAngle, 1e-4f);
    EXPECT_NEAR(app.mCamera->GetAngle().mVertAngle, view.mVertAngle, 1e-4f);
    Frame(*game, 33);
    EXPECT_GT(area(figure->GetLastDrawnRect()), 4 * roomArea) << "the view did not come close";
    // Wren says who she is, then the view goes back to where the player left it.
    CaptionMgr* captions = GetCaptionMgr();
    ASSERT_NE(captions, nullptr);
    bool said = false;
    for (int i = 0; i < 2000 && app.mActionMgr->GetState() != ActionMgr::kIdle; ++i) {
        for (const auto& caption : captions->GetCaptions())
            said = said || caption->mText ==
                               "Madame Roux. She has kept this house longer than anyone remembers.";
        Frame(*game, 20);
    }
    EXPECT_TRUE(said) << "Wren said nothing of her";
    ASSERT_EQ(app.mActionMgr->GetState(), ActionMgr::kIdle);
    EXPECT_NE(app.mCamera->GetLastObject(), roux) << "the inspection never ended";
    EXPECT_NEAR(app.mCamera->GetAngle().mHorizAngle, before.mHorizAngle, 1e-4f);
    EXPECT_NEAR(app.mCamera->GetAngle().mVertAngle, before.mVertAngle, 1e-4f);

    Ventrix& engine = *GetEngine();
    const render::GAnimationHandle nod = render::LoadAnimation(engine, "roux_nod", -1, true);
    ASSERT_NE(nod, 0u);
    ASSERT_TRUE(app.mAnimator->StartMorph(nod, 3, 600, GNotification()));
    Frame(*game, 33);
    ASSERT_NE(render::FindPlayingMorph(engine, nod), nullptr);
    int cellar = 0;
    ASSERT_TRUE(FindLocationByCode("cse", cellar));
    app.mStageMgr->SetLocationTime(cellar, app.mStageMgr->GetTimeBlock(), false, GNotification());
    for (int i = 0; i < 1500 && (app.mStageMgr->GetLocation() != cellar || !HasStage()); ++i)
        Frame(*game, 20);
    ASSERT_EQ(app.mStageMgr->GetLocation(), cellar);
    EXPECT_EQ(render::FindPlayingMorph(engine, nod), nullptr);
    for (const auto& record : app.mAnimator->GetRecords())
        EXPECT_FALSE(record->mbIsMorph);
}

// The program ends in the middle of Madame Roux's greeting (a quit, or the system's termination
// signal): the line being spoken ends while its speaker still exists, which the sanitizers
// check as the game goes.
TEST_F(DemoRoomRun, EndingTheProgramWhileMadameRouxSpeaksStopsHerLineBeforeSheGoes) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    Actor* roux = Roux();
    ASSERT_NE(roux, nullptr);
    DialogueMgr* dialogue = GetDialogueMgr();
    ASSERT_NE(dialogue, nullptr);
    ActionMgr* actions = app->mActionMgr;
    NounObject* object = actions->GetCurrentNouns()->GetObject(NounTable::GetId("LANDLADY"));
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(actions->ExecuteAction(object->GetNoun(), VerbTable::GetId("TALK"), object));
    auto rouxSpeaking = [&] {
        return !dialogue->GetLines().empty() && dialogue->GetLines().front()->mActor == roux;
    };
    for (int i = 0; i < 2000 && !rouxSpeaking(); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(rouxSpeaking()) << Boxes();
    Stop();
}

// Every case script of the demo's ".nvc" files compiles against the game's own functions: a
// call to a function the game does not export (a name left over from a draft) is found here,
// not when a player first clicks.
TEST_F(DemoRoomRun, EveryCaseScriptOfTheDemoCallsOnlyFunctionsTheGameExports) {
    GameEngine* game = Start("-window");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    app->StartGame();
    ASSERT_NE(app->mVexilEngine, nullptr);
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TQ5_SOURCE_DIR) + "/data/demo"))
        if (entry.path().extension() == ".nvc")
            files.push_back(entry.path().filename().string());
    ASSERT_FALSE(files.empty());
    std::string failed;
    for (const std::string& file : files) {
        ActionData actions;
        ASSERT_TRUE(actions.LoadFile(file.c_str())) << file;
        for (const NVCAction& action : actions.GetActions())
            if (!action.mBody.isDefault && !action.mBody.action.empty() &&
                !app->mVexilEngine->CheckSyntax(action.mBody.action.c_str()))
                failed += file + ": " + action.mBody.action + "\n";
    }
    EXPECT_EQ(failed, "");
}

// A caption a script puts up itself has no end of its own: it hangs over the room until another
// pushes it out. Every answer of the demo's case scripts is a spoken line instead, whose caption
// comes down once it is said, and a script file's function that puts one up takes it down
// again itself (ClearCaptionText) before it ends.
TEST(DemoData, NoScriptOfTheDemoPutsUpACaptionThatHasNoEnd) {
    std::string found;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TQ5_SOURCE_DIR) + "/data/demo")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".nvc" && extension != ".vxl")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        std::string open; // the captions the function has put up and not taken down
        for (int number = 1; std::getline(in, line); ++number) {
            const bool comment = line.find_first_not_of(" \t") != std::string::npos &&
                                 line.compare(line.find_first_not_of(" \t"), 2, "//") == 0;
            if (comment)
                continue;
            if (line.find("export ") != std::string::npos) {
                found += open;
                open.clear();
            }
            if (line.find("ClearCaptionText") != std::string::npos)
                open.clear();
            if (line.find("AddCaption") != std::string::npos) {
                const std::string where = entry.path().filename().string() + ":" +
                                          std::to_string(number) + ": " + line + "\n";
                (extension == ".vxl" ? open : found) += where;
            }
        }
        found += open;
    }
    EXPECT_EQ(found, "");
}

// A start-up text runs once, over the title, and what it sets in the story is there when the
// player then begins a new game: the game's managers are made before the text runs.
TEST_F(DemoRoomRun, AStartupTextSetsAFlagThatANewGameBegunFromTheTitleKeeps) {
    GameEngine* game = Start("-window -vexil \"SetFlag(\\\"HeardOfTheLock\\\")\"");
    ASSERT_NE(game, nullptr);
    App* app = GetApp();
    Frame(*game, 20);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerTitle)) << "the text runs over the title";
    ASSERT_NE(app->mFlagMgr, nullptr);
    int heard = 0;
    ASSERT_TRUE(FlagTable::Lookup("HeardOfTheLock", heard));
    EXPECT_TRUE(app->mFlagMgr->IsGameFlagSet(heard));
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    for (int i = 0; i < 200 && !HasStage(); ++i)
        Frame(*game, 20);
    ASSERT_TRUE(HasStage()) << Boxes();
    EXPECT_TRUE(app->mFlagMgr->IsGameFlagSet(heard));
    app->mStageMgr->Shutdown();
}
