// The interface of the running demo through its own keys and clicks: the verb chooser while
// Madame Roux walks, the walk-skip key, keys refused while a script holds the verbs, a letter's
// page picked up as the letter, the right-click bar over the LSR book, the action-skip key
// while the ego walks and the lock it skips under, and the sound's absence (no sound card, or
// sound switched off).
#include "app/actions/noun_list.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_walker.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/game_layer.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/button.h"
#include "app/ui/interface_mgr.h"
#include "app/world/game/game_seams.h"
#include "app/world/game/game_state.h"
#include "app/world/game/ui_translator.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/triggers.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "platform/audio/audio_device.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"
#include "tests/app/demo_run_fixture.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

Actor* Roux() {
    return GetApp()->mAnimator->FindActorByNoun(NounTable::GetId("LANDLADY"));
}

// Whether the chooser shows INSPECT, and enabled.
std::pair<bool, bool> InspectButton() {
    const int inspect = VerbTable::GetId("INSPECT");
    for (const auto& [verb, enabled] : VerbChooser::GetCurrent()->GetButtonVerbs())
        if (verb == inspect)
            return {true, enabled};
    return {false, false};
}

// Tobiah looked at (a look takes no approach), played until the action's skipper stands.
::testing::AssertionResult LookAtTobiah(const std::function<void()>& frame) {
    App* app = GetApp();
    ActionMgr* actions = app->mActionMgr;
    NounObject* toby = actions->GetCurrentNouns()->GetObject(NounTable::GetId("TOBIAH"));
    if (toby == nullptr ||
        !actions->ExecuteAction(toby->GetNoun(), VerbTable::GetId("INSPECT"), toby))
        return ::testing::AssertionFailure() << "Tobiah cannot be looked at";
    for (int i = 0; i < 10 && app->mGameState->GetActionSkipper() == nullptr; ++i)
        frame();
    if (app->mGameState->GetActionSkipper() == nullptr)
        return ::testing::AssertionFailure() << "the action never played";
    return ::testing::AssertionSuccess();
}

// The skip key, pressed and let go as the player does.
void PressSkipKey(GameEngine& game) {
    const int key = GetApp()->mInterfaceMgr->GetUITranslator()->GetKey(UIKeyType_SkipAction);
    plat::PostMessage(game.m_Window, plat::WM_KEYDOWN, static_cast<plat::WPARAM>(key), 0);
    plat::PostMessage(game.m_Window, plat::WM_KEYUP, static_cast<plat::WPARAM>(key), 0);
}

// SDL's audio driver named, and SDL's output chosen, for the sound output made while it lives;
// the driver the environment named comes back after.
class ScopedAudioDriver {
public:
    explicit ScopedAudioDriver(const char* driver) : mOld(plat::GetEnv("SDL_AUDIODRIVER")) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        plat::audio::SetOutputKind(plat::audio::OutputKind::Sdl);
    }
    ~ScopedAudioDriver() {
        if (mOld.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", mOld.c_str(), 1);
    }
    ScopedAudioDriver(const ScopedAudioDriver&) = delete;
    ScopedAudioDriver& operator=(const ScopedAudioDriver&) = delete;

private:
    std::string mOld;
};

// The captions are on though the settings name none: a line said for Madame Roux shows.
void ExpectCaptionsOnByThemselves() {
    CaptionMgr* captions = GetCaptionMgr();
    ASSERT_NE(captions, nullptr);
    EXPECT_NE(captions->AddCaptionForNoun("Something knocks inside that crate.",
                                          NounTable::GetId("LANDLADY")),
              0);
    EXPECT_TRUE(captions->IsEnabled());
    EXPECT_EQ(captions->GetCaptions().size(), 1u);
}

} // namespace

// Madame Roux sets off for the shelf: a click on her opens her chooser, which shows INSPECT
// greyed while she walks and lit once she stands. Then she and Wren walk at once: the walk-skip
// key ends both walks where they were going; with the room gone the scene view no longer takes
// the key.
TEST_F(DemoRoomRun, InspectIsGreyedWhileMadameRouxWalksAndTheSkipKeyEndsEveryWalkOfTheRoom) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    Actor* roux = Roux();
    ASSERT_NE(roux, nullptr);
    ActorWalker* walker = roux->GetWalkerMgr();
    ASSERT_NE(walker, nullptr);

    ASSERT_TRUE(roux->WalkTo("shelf_spot", GAutoNotification(), WalkFlags::Approach()));
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    ASSERT_NE(walker->GetState(), ActorWalker::kIdle) << "she never set off";
    const std::optional<GPoint> onHer = PointOn(*game, *roux);
    ASSERT_TRUE(onHer.has_value()) << "she is nowhere on the screen";
    Click(*game, *onHer);
    ASSERT_TRUE(VerbChooser::IsOpen()) << "the click on her opened nothing";
    ASSERT_NE(walker->GetState(), ActorWalker::kIdle) << "she stood before the chooser came";
    EXPECT_EQ(InspectButton(), std::make_pair(true, false)) << "greyed while she walks";
    for (int i = 0; i < 1000 && walker->GetState() != ActorWalker::kIdle; ++i)
        Frame(*game, 20);
    ASSERT_EQ(walker->GetState(), ActorWalker::kIdle);
    Frame(*game, 20);
    ASSERT_TRUE(VerbChooser::IsOpen());
    EXPECT_EQ(InspectButton(), std::make_pair(true, true)) << "lit once she stands";
    VerbChooser::Close();

    Actor* wren = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(wren, nullptr);
    ActorWalker* wrenWalker = wren->GetWalkerMgr();
    ASSERT_NE(wrenWalker, nullptr);
    ASSERT_TRUE(roux->WalkTo("talk_spot", GAutoNotification(), WalkFlags::Approach()));
    ASSERT_TRUE(wren->WalkTo("crate_spot", GAutoNotification(), WalkFlags::Approach()));
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    ASSERT_NE(walker->GetState(), ActorWalker::kIdle);
    ASSERT_NE(wrenWalker->GetState(), ActorWalker::kIdle) << "Wren never set off";
    const int key = app->mInterfaceMgr->GetUITranslator()->GetKey(UIKeyType_SkipEgoWalk);
    plat::PostMessage(game->m_Window, plat::WM_KEYDOWN, static_cast<plat::WPARAM>(key), 0);
    plat::PostMessage(game->m_Window, plat::WM_KEYUP, static_cast<plat::WPARAM>(key), 0);
    Frame(*game, 20);
    Frame(*game, 20);
    EXPECT_EQ(walker->GetState(), ActorWalker::kIdle) << "the key ends her walk";
    const Position* talkSpot = Scene::mpCurrentScene->GetSceneData()->FindPosition("talk_spot");
    ASSERT_NE(talkSpot, nullptr);
    GVector3 at = walker->GetPosition();
    EXPECT_LT(std::hypot(at.x - talkSpot->mPosition.x, at.z - talkSpot->mPosition.z), 2.0f)
        << at.x << ", " << at.z;
    EXPECT_EQ(wrenWalker->GetState(), ActorWalker::kIdle) << "the key ends Wren's walk";
    at = wrenWalker->GetPosition();
    EXPECT_LT(std::hypot(at.x - 256.0f, at.z - 160.0f), 2.0f) << at.x << ", " << at.z;
    GameLayer* view = FindGameLayer(kLayerScene);
    ASSERT_NE(view, nullptr);
    app->mStageMgr->Shutdown();
    EXPECT_FALSE(view->OnKeyDown(key, 0)) << "taken with no room to walk in";
}

// Wren stands in a complex idle (one with a clean-up) when the player asks her to talk to
// Madame Roux: the action holds its lock and she stays where she is while her idle finishes
// its clean-up; then the lock goes, her idle has stopped and she sets off for the talk.
TEST_F(DemoRoomRun, TheEgosComplexIdleIsStoppedUnderTheActionLockBeforeSheApproaches) {
    mGame.Write("wren_stretch.gas", "USE CLEANUP EGO_FIDGET EGO_FIDGET\nANIM EGO_FIDGET\nLOOP\n");
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    Actor* wren = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(wren, nullptr);
    ASSERT_TRUE(app->mActionMgr->ExecuteVexilCommand(
        "wait SetIdleGAS(\"WREN\", \"wren_stretch\"); StartIdleFidget(\"WREN\");", false, nullptr));
    for (int i = 0; i < 200 && wren->GetFidgetState() != ActorFidget::kIdleComplex; ++i)
        Frame(*game, 20);
    ASSERT_EQ(wren->GetFidgetState(), ActorFidget::kIdleComplex);
    SettleActions(*game);
    const GVector3 from = wren->GetWalkerMgr()->GetPosition();

    const int landlady = NounTable::GetId("LANDLADY");
    NounObject* roux = app->mActionMgr->GetCurrentNouns()->GetObject(landlady);
    ASSERT_NE(roux, nullptr);
    ASSERT_TRUE(app->mActionMgr->ExecuteAction(landlady, VerbTable::GetId("TALK"), roux));
    EXPECT_EQ(app->mActionMgr->GetState(), ActionMgr::kBeginning);
    EXPECT_TRUE(app->mActionMgr->HoldsActionLock());
    int framesLocked = 0;
    for (; framesLocked < 500 && app->mActionMgr->GetState() == ActionMgr::kBeginning;
         ++framesLocked) {
        const GVector3 at = wren->GetWalkerMgr()->GetPosition();
        ASSERT_LT(std::hypot(at.x - from.x, at.z - from.z), 0.01f) << "she walked mid-idle";
        Frame(*game, 20);
    }
    EXPECT_GT(framesLocked, 1) << "the clean-up took no time";
    EXPECT_EQ(app->mActionMgr->GetState(), ActionMgr::kApproaching);
    EXPECT_FALSE(app->mActionMgr->HoldsActionLock());
    EXPECT_NE(wren->GetFidgetState(), ActorFidget::kIdleComplex);
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    const GVector3 at = wren->GetWalkerMgr()->GetPosition();
    EXPECT_GT(std::hypot(at.x - from.x, at.z - from.z), 1.0f) << "she never set off";
    app->mStageMgr->Shutdown();
}

// The same for a talk fidget with a clean-up: Wren gesturing as she talks is held under the
// action lock until the gesture's clean-up is over, then sets off.
TEST_F(DemoRoomRun, TheEgosComplexTalkFidgetIsStoppedUnderTheActionLockBeforeSheApproaches) {
    mGame.Write("wren_gesture.gas", "USE CLEANUP EGO_FIDGET EGO_FIDGET\nANIM EGO_FIDGET\nLOOP\n");
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    Actor* wren = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(wren, nullptr);
    ASSERT_TRUE(app->mActionMgr->ExecuteVexilCommand(
        "wait SetTalkGAS(\"WREN\", \"wren_gesture\"); StartTalkFidget(\"WREN\");", false, nullptr));
    for (int i = 0; i < 200 && wren->GetFidgetState() != ActorFidget::kTalk; ++i)
        Frame(*game, 20);
    ASSERT_EQ(wren->GetFidgetState(), ActorFidget::kTalk);
    SettleActions(*game);
    ASSERT_EQ(wren->GetFidgetState(), ActorFidget::kTalk);
    const GVector3 from = wren->GetWalkerMgr()->GetPosition();

    const int landlady = NounTable::GetId("LANDLADY");
    NounObject* roux = app->mActionMgr->GetCurrentNouns()->GetObject(landlady);
    ASSERT_NE(roux, nullptr);
    ASSERT_TRUE(app->mActionMgr->ExecuteAction(landlady, VerbTable::GetId("TALK"), roux));
    EXPECT_TRUE(app->mActionMgr->HoldsActionLock());
    int framesLocked = 0;
    for (; framesLocked < 500 && app->mActionMgr->GetState() == ActionMgr::kBeginning;
         ++framesLocked) {
        const GVector3 at = wren->GetWalkerMgr()->GetPosition();
        ASSERT_LT(std::hypot(at.x - from.x, at.z - from.z), 0.01f) << "she walked mid-gesture";
        Frame(*game, 20);
    }
    EXPECT_GT(framesLocked, 1) << "the clean-up took no time";
    EXPECT_EQ(app->mActionMgr->GetState(), ActionMgr::kApproaching);
    EXPECT_FALSE(app->mActionMgr->HoldsActionLock());
    EXPECT_NE(wren->GetFidgetState(), ActorFidget::kTalk);
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    const GVector3 at = wren->GetWalkerMgr()->GetPosition();
    EXPECT_GT(std::hypot(at.x - from.x, at.z - from.z), 1.0f) << "she never set off";
    app->mStageMgr->Shutdown();
}

// While a script holds the verbs modal, I and F1 over the game view open nothing; once it
// lets go, I opens the inventory, and Shift+I still does not.
TEST_F(DemoRoomRun, IAndF1OpenNothingWhileAScriptHoldsTheVerbsModalNorShiftIAfter) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    const auto press = [&](plat::WPARAM key) {
        plat::PostMessage(game->m_Window, plat::WM_KEYDOWN, key, 0);
        plat::PostMessage(game->m_Window, plat::WM_KEYUP, key, 0);
        Frame(*game, 20);
        Frame(*game, 20);
    };
    constexpr plat::WPARAM kI = 'I', kF1 = 0x70;
    ASSERT_TRUE(app->mActionMgr->ExecuteVexilCommand("SetVerbModal(1);", false, nullptr));
    SettleActions(*game);
    ASSERT_TRUE(app->mStageMgr->mbVerbModal);
    ASSERT_TRUE(app->mGameState->IsIdle());
    press(kI);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerScene)) << "I while the verbs are modal";
    press(kF1);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerScene)) << "F1 while the verbs are modal";
    ASSERT_TRUE(app->mActionMgr->ExecuteVexilCommand("SetVerbModal(0);", false, nullptr));
    SettleActions(*game);
    // Shift+I is not I.
    plat::PostMessage(game->m_Window, plat::WM_KEYDOWN, plat::VK_SHIFT, 0);
    press(kI);
    plat::PostMessage(game->m_Window, plat::WM_KEYUP, plat::VK_SHIFT, 0);
    Frame(*game, 20);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerScene)) << "Shift+I";
    press(kI);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInventory));
    app->mStageMgr->Shutdown();
}

// The letter's second page picked up in the inventory holds the letter itself.
TEST_F(DemoRoomRun, PickingUpTheLettersSecondPageHoldsTheLetter) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    ASSERT_TRUE(
        app->mActionMgr->ExecuteVexilCommand("EgoTakeInvItem(\"NOTE_PAGE2\");", false, nullptr));
    SettleActions(*game);
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
    Frame(*game, 20);
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInventory));
    const int page = NounTable::GetId("NOTE_PAGE2");
    NounObject* object = app->mActionMgr->GetCurrentNouns()->GetObject(page);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(app->mActionMgr->ExecuteAction(page, VerbTable::GetId("PICKUP"), object));
    SettleActions(*game);
    const int held = app->mFlagMgr->GetEgoActiveInvItem();
    ASSERT_NE(held, 0);
    EXPECT_EQ(GetInvItemNoun(held), NounTable::GetId("NOTE"));
    app->mStageMgr->Shutdown();
}

// A right click on the LSR book pops the right-click bar; its exit button closes the book.
TEST_F(DemoRoomRun, ARightClickOnTheLSRBookPopsTheBarWhoseExitClosesTheBook) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    // The clock stands still, and input is dropped, until the room's first frame is shown.
    for (int i = 0; i < 10 && game->IsFrozen(); ++i)
        Frame(*game, 20);
    ASSERT_FALSE(game->IsFrozen());
    app->mLayerMgr->OpenLayer(kLayerLSR, 1);
    Frame(*game, 20);
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerLSR));
    const plat::LPARAM point = (240 << 16) | 320;
    plat::PostMessage(game->m_Window, plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, point);
    plat::PostMessage(game->m_Window, plat::WM_RBUTTONUP, 0, point);
    Frame(*game, 20);
    Frame(*game, 20);
    RCBar* bar = RCBarPopper::Get() != nullptr ? RCBarPopper::Get()->GetRCBar() : nullptr;
    ASSERT_NE(bar, nullptr) << "no bar over the book";
    ASSERT_NE(bar->mInventoryBtn, nullptr);
    const GRect button = bar->mInventoryBtn->GetRect();
    const plat::LPARAM middle =
        (((button.top + button.bottom) / 2) << 16) | ((button.left + button.right) / 2);
    plat::PostMessage(game->m_Window, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, middle);
    plat::PostMessage(game->m_Window, plat::WM_LBUTTONUP, 0, middle);
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerLSR)) << "the bar's exit left the book open";
    EXPECT_EQ(RCBarPopper::Get()->GetRCBar(), nullptr);
    app->mStageMgr->Shutdown();
}

// A machine without a sound card: the output cannot open (here SDL is given an audio driver
// that does not exist), a stand-in keeps the sounds' time, and the captions come on by
// themselves, as the settings name none: a spoken line is otherwise neither heard nor read.
TEST_F(DemoRoomRun, WithoutASoundCardTheCaptionsComeOnByThemselves) {
    GameEngine* game = nullptr;
    {
        ScopedAudioDriver driver("tq5-no-such-driver");
        game = Start("-window -room");
    }
    ASSERT_NE(game, nullptr) << Boxes();
    ASSERT_NE(game->m_SoundMgr, nullptr);
    const plat::audio::AudioDevice* device = game->m_SoundMgr->GetAudioDevice();
    ASSERT_NE(device, nullptr) << "the stand-in output did not open the device";
    // The output is opened beside the start-up, on a thread of its own.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!device->IsSilent() && std::chrono::steady_clock::now() < end) {
        Frame(*game, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(device->IsSilent()) << "the missing sound output went unnoticed";
    ExpectCaptionsOnByThemselves();
}

// Wren still walks where the player clicked when an action starts (Tobiah looked at, which
// takes no approach): the skip key skips the action, and she stands at the end of her path at
// once, with the sounds of effects and dialogue on again as before.
TEST_F(DemoRoomRun, SkippingAnActionLeavesTheEgoAtTheEndOfTheWalkSheWasOn) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    Actor* wren = Scene::mpCurrentScene->GetSceneData()->GetEgo();
    ASSERT_NE(wren, nullptr);
    ActorWalker* walker = wren->GetWalkerMgr();
    ASSERT_NE(walker, nullptr);
    const Position* spot = Scene::mpCurrentScene->GetSceneData()->FindPosition("crate_spot");
    ASSERT_NE(spot, nullptr);
    const GVector3 goal = spot->mPosition;
    ASSERT_GT(std::hypot(walker->GetPosition().x - goal.x, walker->GetPosition().z - goal.z),
              100.0f)
        << "Wren starts too near the crate for a walk";
    ASSERT_TRUE(Scene::mpCurrentScene->HandleClick(GPoint(320, 200), 0, "FLOOR", goal));
    for (int i = 0; i < 10 && walker->GetState() == ActorWalker::kIdle; ++i)
        Frame(*game, 20);
    ASSERT_NE(walker->GetState(), ActorWalker::kIdle) << "she never set off";

    ASSERT_TRUE(LookAtTobiah([&] { Frame(*game, 20); }));
    ASSERT_NE(walker->GetState(), ActorWalker::kIdle) << "her walk ended before the skip";
    GameSoundCategories sounds;
    ASSERT_TRUE(sounds.IsSoundCategoryEnabled(kSoundSFX));
    ASSERT_TRUE(sounds.IsSoundCategoryEnabled(kSoundDialogue));

    PressSkipKey(*game);
    Frame(*game, 20);
    EXPECT_TRUE(app->mGameState->IsIdle()) << "the action was not skipped";
    EXPECT_EQ(walker->GetState(), ActorWalker::kIdle) << "she still walks";
    const GVector3 at = walker->GetPosition();
    EXPECT_LT(std::hypot(at.x - goal.x, at.z - goal.z), 2.0f) << at.x << ", " << at.z;
    EXPECT_TRUE(sounds.IsSoundCategoryEnabled(kSoundSFX));
    EXPECT_TRUE(sounds.IsSoundCategoryEnabled(kSoundDialogue));
}

// Tobiah looked at, and the skip key pressed while the look plays: every frame the skip plays
// runs under the action manager's skip lock, and the look's end lets go of it with the action's
// own lock, so the game is idle again and no lock is left behind for a save to keep.
TEST_F(DemoRoomRun, ASkippedActionSkipsUnderTheActionManagersLockUntilItsEnd) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App* app = GetApp();
    ActionMgr* actions = app->mActionMgr;
    ASSERT_TRUE(LookAtTobiah([&] { Frame(*game, 20); }));
    ASSERT_FALSE(actions->HoldsSkipLock());

    // A corner of the room that notes, at each frame it is drawn in, who holds the skip.
    struct SkipWatch : Control {
        SkipWatch() : Control(GRect(0, 0, 1, 1)) { Show(true); }
        void OnUpdate(int) override {
            if (!GetApp()->mGameState->IsSkipping())
                return;
            ++skipped;
            held += GetApp()->mActionMgr->HoldsSkipLock() ? 1 : 0;
        }
        int skipped = 0, held = 0;
    } watch;
    Layer* room = app->mLayerMgr->GetLayer(kLayerScene, false);
    ASSERT_NE(room, nullptr);
    room->AddChild(&watch);
    PressSkipKey(*game);
    Frame(*game, 20);
    room->RemoveChild(&watch);
    EXPECT_GT(watch.skipped, 0) << "no frame played while skipping";
    EXPECT_EQ(watch.held, watch.skipped) << "frames skipped without the action manager's lock";
    EXPECT_TRUE(app->mGameState->IsIdle()) << "the action was not skipped";
    EXPECT_FALSE(actions->HoldsSkipLock()) << "the skip lock outlived the action";
}

// "-nosound" opens no sound device, not even where one would open (SDL's dummy driver opens
// wherever SDL is): the device is silent from the start, and the captions come on as they do
// without a sound card.
TEST_F(DemoRoomRun, WithSoundSwitchedOffNoDeviceOpensAndTheCaptionsComeOnByThemselves) {
    GameEngine* game = nullptr;
    {
        ScopedAudioDriver driver("dummy");
        game = Start("-window -room -nosound");
    }
    ASSERT_NE(game, nullptr) << Boxes();
    ASSERT_NE(game->m_SoundMgr, nullptr);
    const plat::audio::AudioDevice* device = game->m_SoundMgr->GetAudioDevice();
    ASSERT_NE(device, nullptr) << "no silent device stands in for the sound card";
    EXPECT_TRUE(device->IsSilent()) << "a sound device was opened";
    Frame(*game, 20);
    EXPECT_TRUE(device->IsSilent());
    ExpectCaptionsOnByThemselves();
}
