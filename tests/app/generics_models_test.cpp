// Script commands on the scene's models and props, the debug flags, the render settings and
// the files written out for developers: a prop's autoscript switches after the old one stops,
// runtime additions need a scene and come once, the dialogue cameras keep six names, a toggle
// twice restores the flags, textures come out one file per surface, and nothing extracted
// lands outside its directory.
#include "app/actions/conversation.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/anim/anim_gas_prop.h"
#include "app/world/game/game_anim_world.h"
#include "app/world/script/generics.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "engine/core/debug_category.h"
#include "engine/render/anim_ops.h"
#include "engine/render/render_hooks.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_system.h"
#include "engine/storage/name_tables.h"
#include "engine/storage/vorn_file_mgr.h"
#include "engine/storage/vorn_format.h"
#include "platform/os/process_paths.h"
#include "tests/app/autoscript_fixture.h"
#include "tools/mul_tools/mul_writer.h"
#include "tools/vorn_pack/vorn_packer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs the script commands on a Generics object and reads their effect back from the scene, the
// stage, global settings or the disk. A return of 0 means the call was taken, not that something
// changed; 1 means it was refused, and answers come back through a pointer. The inherited
// directory supplies the files, and the inherited Play moves the clock that autoscripts and
// notifications run on. Tests that replace a process-wide pointer, hook or setting put it back at
// their end, because the next test runs in the same process.
class GenericsModels : public AutoScriptTest {
protected:
    void SetUp() override {
        AutoScriptTest::SetUp();
        InstallGameVocabulary();
        // The lookup has to follow InstallGameVocabulary, which supplies the nouns it searches.
        crateNoun = NounTable::GetId("CRATE");
    }
    // Teardown runs in the reverse order of use: the scene goes first, with the props and scripts
    // a test put in it, then the base fixture, and the name tables last.
    void TearDown() override {
        scene.reset();
        AutoScriptTest::TearDown();
        InstallGameNameTables(nullptr);
    }
    // A scene without geometry, holding what the test adds.
    SceneData& MakeScene() {
        // Nothing here sets Scene::mpCurrentScene, so constructing the Scene is all it takes for
        // the commands to find it. A Stage, in contrast, is made current by hand in the tests
        // below. Until this runs a test has no scene, which some tests use on purpose.
        scene = std::make_unique<Scene>();
        scene->mpSceneData = new SceneData();
        return *scene->mpSceneData;
    }

    std::unique_ptr<Scene> scene;
    Generics generics;
    int crateNoun = 0;
};

// The expected times follow from an animation that lasts 1000 ms. A starts at t0, the switch is
// asked for at t0+200 but waits for A to end, and B starts at t0+1000. The clear is asked for at
// t0+1201 and likewise waits for B to end at t0+2000.
TEST_F(GenericsModels, PropScriptCommandsSwitchAfterTheOldScriptStops) {
    mDir.Write("a.gas", "ANIM A\nLOOP");
    mDir.Write("b.gas", "ANIM B\nLOOP");
    mDir.Write("c.gas", "ANIM C\nLOOP");
    ASSERT_NE(crateNoun, 0);
    // The prop stays reachable through this raw pointer after the scene's list takes it, so the
    // test can look at its script at the end while the scene still exists.
    auto* prop = new AnimGasProp("crate", crateNoun, 0, "a.gas");
    MakeScene().mAnimGasProps.push_back(prop);
    NotifyRecorder caller;
    GNotification first(&caller, 1), second(&caller, 2), cleared(&caller, 3);
    EXPECT_EQ(generics.StartPropFidget("CRATE"), 0);
    const int t0 = Now();
    Play(200);
    EXPECT_EQ(generics.StartPropFidget("CRATE"), 0); // never restarts a running script
    EXPECT_EQ(host->mCalls.size(), 1u);
    // The caller goes on at once; a second request meanwhile changes nothing.
    EXPECT_EQ(generics.SetPropGAS(0, &first, "CRATE", "b"), 0);
    // This request is taken and its caller notified, but "c" is dropped: the switch to "b" is
    // already pending, and the next animation played is B.
    EXPECT_EQ(generics.SetPropGAS(0, &second, "CRATE", "c"), 0);
    // One millisecond is enough for both notifications, though A still has about 800 ms to run.
    // The caller therefore waits for the request to be accepted, not for the switch.
    Play(1);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{1, 2}));
    Play(1000);
    ASSERT_EQ(host->mCalls.size(), 2u) << testing::PrintToString(host->mCalls);
    EXPECT_EQ(host->mCalls[1], std::to_string(t0 + 1000) + " anim B");
    // "ClearPropGAS" completes after the stop.
    EXPECT_EQ(generics.ClearPropGAS(&cleared, "CRATE"), 0);
    // The clock now stands at t0+1701, still inside B's run, so code 3 must not have come yet.
    Play(500);
    EXPECT_EQ(caller.mCodes.size(), 2u);
    // At t0+2301 B has ended, the script has stopped and the notification is out.
    Play(600);
    EXPECT_EQ(caller.mCodes.back(), 3);
    EXPECT_EQ(prop->GetScript(), nullptr);
    // Unknown props and an empty name in the preload pass go on at once.
    EXPECT_EQ(generics.SetPropGAS(0, &first, "LAMP", "b"), 1);
    // The first argument is the pass: 1 only preloads, 0 carries the command out.
    EXPECT_EQ(generics.SetPropGAS(1, &first, "CRATE", ""), 1);
    EXPECT_EQ(generics.SetPropGAS(1, &first, "CRATE", "b"), 0);
    EXPECT_EQ(generics.StopPropFidget(&first, "NoSuchNoun"), 1);
}

// The preload pass readies a prop's autoscript file before the scene that holds the prop is
// built: the file is preloaded whether or not a prop of that name is there yet.
TEST_F(GenericsModels, SetPropGASPreloadsTheFileForAPropNotYetThere) {
    mDir.Write("b.gas", "ANIM B\nLOOP");
    // It has no target, so these calls are judged by their return value alone.
    GNotification none;
    // No scene at all, then a scene without the prop.
    EXPECT_EQ(generics.SetPropGAS(1, &none, "CRATE", "b"), 0);
    MakeScene();
    EXPECT_EQ(generics.SetPropGAS(1, &none, "LAMP", "b"), 0);
    // A file that is not there preloads nothing.
    EXPECT_EQ(generics.SetPropGAS(1, &none, "LAMP", "missing"), 1);
}

TEST_F(GenericsModels, RuntimeAdditionsNeedASceneAndComeOnce) {
    const char* model = "model = FLOOR, type = scene";
    const char* position = "spot, pos = {1, 2, 3}, heading = 90";
    // Without a scene: 0, and nothing is added anywhere.
    EXPECT_EQ(generics.AddModel(0, model), 0);
    EXPECT_EQ(generics.AddPosition(0, position), 0);
    EXPECT_EQ(generics.ShowModelGroup("G"), 1);
    // Starting from -1 shows that the command really wrote its answer: the return value is 0
    // whether or not the model exists, and only the pointer tells the two apart.
    int exists = -1;
    EXPECT_EQ(generics.DoesModelExist(&exists, "FLOOR"), 0);
    EXPECT_EQ(exists, 0);

    SceneData& data = MakeScene();
    EXPECT_EQ(generics.AddModel(1, model), 0); // the preload pass adds nothing
    EXPECT_TRUE(data.mModelObjects.empty());
    EXPECT_EQ(generics.AddModel(0, model), 0);
    EXPECT_EQ(generics.AddModel(0, model), 0);
    EXPECT_EQ(generics.AddModel(0, "this is no model line"), 0);
    // The three calls in the working pass returned 0 alike, so the count is what shows that the
    // repeated name and the unreadable line were both dropped.
    EXPECT_EQ(data.mModelObjects.size(), 1u);
    EXPECT_EQ(generics.DoesModelExist(&exists, "floor"), 0);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(generics.AddPosition(1, position), 0);
    EXPECT_EQ(data.FindPosition("spot"), nullptr);
    EXPECT_EQ(generics.AddPosition(0, position), 0);
    EXPECT_NE(data.FindPosition("spot"), nullptr);
    // Groups the scene does not have, and names it does not know.
    EXPECT_EQ(generics.ShowModelGroup("NoSuchGroup"), 1);
    EXPECT_EQ(generics.HideModelGroup("NoSuchGroup"), 1);
    EXPECT_EQ(generics.EnableHitTestModel("NoSuchModel"), 1);
    EXPECT_EQ(generics.DisableHitTestModel("FLOOR"), 0);
    EXPECT_FALSE(data.FindModel("FLOOR")->mbHitTest);
}

TEST_F(GenericsModels, DialogueCamerasKeepSixNamesSplitAtSpacesCommasAndTabs) {
    // Runs of separators count as one, so the leading space and the double comma yield no empty
    // names. Of the eight names, g and h fall past the limit and are dropped without an error.
    EXPECT_EQ(Generics::SplitCameraNames(" a,b\tc  d,,e f g h"),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_TRUE(Generics::SplitCameraNames(" ,\t ").empty());
    EXPECT_EQ(generics.SetDialogueCameras("a b"), 1); // no stage
    Stage stage;
    stage.mConversations = new ConversationMgr;
    Stage::mpCurrentStage = &stage;
    EXPECT_EQ(generics.SetDialogueCameras("one two three four five six seven eight"), 0);
    EXPECT_EQ(stage.mConversations->mDialogueCameras,
              (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
    EXPECT_EQ(generics.ClearDialogueCameras(), 0);
    EXPECT_TRUE(stage.mConversations->mDialogueCameras.empty());
    // The stage is a local object, so the global pointer must let go of it before the function
    // returns.
    Stage::mpCurrentStage = nullptr;
}

// An actor's autoscript sets the stage's dialogue cameras as it is read: SETDLGCAMS names them
// (six at most), CLEARDLGCAMS empties them; without a stage nothing changes.
TEST_F(GenericsModels, AnAutoscriptSetsTheStagesDialogueCamerasWhileItIsRead) {
    // Both the world and the stage are locals reached through global pointers, which is why the
    // test resets the two of them before it ends.
    GameAnimWorld world;
    InstallAnimWorld(&world);
    Actor roux("ROUX", ModelObject::kTypeActor, 0, 0);
    Stage stage;
    stage.mConversations = new ConversationMgr;
    Stage::mpCurrentStage = &stage;
    std::vector<std::string> cameras;
    // The order of the cases matters. The first leaves two names behind, so the empty list after
    // CLEARDLGCAMS proves a real clearing, and the last leaves the six that the check without a
    // stage counts. Names read from a script come out in upper case, while SetDialogueCameras
    // keeps them as given.
    const struct {
        const char* text;
        std::vector<std::string> cameras;
    } cases[] = {
        {"SETDLGCAMS c_roux, c_wide\nANIM IDLE", {"C_ROUX", "C_WIDE"}},
        {"CLEARDLGCAMS\nANIM IDLE", {}},
        {"SETDLGCAMS A B C D E F G\nANIM IDLE", {"A", "B", "C", "D", "E", "F"}},
    };
    for (const auto& c : cases) {
        // The script is made but not played, so a change to the cameras can only come from reading
        // it.
        Make(c.text, &roux, false);
        EXPECT_TRUE(loaded) << c.text;
        cameras.clear();
        stage.mConversations->GetDialogueCameras(cameras);
        EXPECT_EQ(cameras, c.cameras) << c.text;
    }
    Stage::mpCurrentStage = nullptr;
    // With no current stage the clear has nothing to act on, and the stage used before keeps its
    // six names.
    Make("CLEARDLGCAMS\nANIM IDLE", &roux, false);
    EXPECT_EQ(stage.mConversations->mDialogueCameras.size(), 6u);
    InstallAnimWorld(nullptr);
}

// The counter lives outside the test so that the hook, a lambda without captures, can reach it.
int sFlushes = 0;

TEST_F(GenericsModels, DebugFlagsToggleBackAndFlushOnlyWhenSurfacesChange) {
    render::GRenderSettings& settings = render::GetRenderSettings();
    const auto savedHooks = settings.mHooks;
    settings.mHooks.flushSurfaceCache = [] { ++sFlushes; };
    sFlushes = 0;
    // The checks below compare with this value after ShowStats is cleared, so they rely on that
    // flag being off at the start.
    const std::uint32_t before = engine->m_DebugCategories;
    EXPECT_EQ(generics.ToggleDebugFlag("NoMipMap|ShowStats"), 0);
    EXPECT_NE(engine->m_DebugCategories, before);
    EXPECT_EQ(generics.ToggleDebugFlag("NoMipMap|ShowStats"), 0);
    EXPECT_EQ(engine->m_DebugCategories, before);
    // Each of the two toggles named two flags yet flushed once, so the flush goes with the call
    // and not with the flag.
    EXPECT_EQ(sFlushes, 2);
    // One of the named flags already set: a set changes nothing and flushes nothing.
    engine->m_DebugCategories = before | DebugCategoryBit(kDebugShowStats);
    // Spaces around the names and the bar are ignored. Since ShowStats is already on, NoMipMap
    // stays off as well: the flags are handled as a group, not one by one.
    EXPECT_EQ(generics.SetDebugFlag(" NoMipMap | ShowStats "), 0);
    EXPECT_EQ(engine->m_DebugCategories, before | DebugCategoryBit(kDebugShowStats));
    EXPECT_EQ(sFlushes, 2);
    int value = -1;
    EXPECT_EQ(generics.GetDebugFlag(&value, "showstats"), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(generics.ClearDebugFlag("ShowStats"), 0);
    EXPECT_EQ(generics.GetDebugFlag(&value, "ShowStats"), 0);
    EXPECT_EQ(value, 0);
    // A heap check is taken and changes nothing; a name of neither list is refused.
    EXPECT_EQ(generics.SetDebugFlag("CrtLeakCheck"), 0);
    EXPECT_EQ(engine->m_DebugCategories, before);
    EXPECT_EQ(generics.GetDebugFlag(&value, "CrtLeakCheck"), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(generics.SetDebugFlag("NoSuchFlag"), 1);
    EXPECT_EQ(generics.GetDebugFlag(&value, "NoSuchFlag"), 1);
    engine->m_DebugCategories = before;
    settings.mHooks = savedHooks;
}

TEST_F(GenericsModels, ShadeModesByNameAndAnUnchangedSurfaceQuality) {
    render::GRenderSettings& settings = render::GetRenderSettings();
    // The whole settings object is copied, so one assignment at the end undoes every change made
    // here.
    const render::GRenderSettings saved = settings;
    EXPECT_EQ(generics.SetSceneShadeMode("wireframe"), 0);
    EXPECT_EQ(settings.m_SceneShadeMode, render::kSceneWireframe);
    EXPECT_EQ(generics.SetModelShadeMode("Flat"), 0);
    EXPECT_EQ(settings.m_ModelShadeMode, render::kModelFlat);
    EXPECT_EQ(generics.SetModelShadeMode("LMaps"), 1); // a scene mode only
    EXPECT_EQ(settings.m_ModelShadeMode, render::kModelFlat);
    // This one command resets both modes, from wireframe and flat, to light maps for the scene and
    // diffuse for models.
    EXPECT_EQ(generics.SetRenderFull(), 0);
    EXPECT_EQ(settings.m_SceneShadeMode, render::kSceneLMaps);
    EXPECT_EQ(settings.m_ModelShadeMode, render::kModelDiffuse);
    // Quality 1 is what SetSurfaceNormal asks for, so the command finds nothing to change and
    // still succeeds.
    settings.m_SurfaceQuality = 1;
    EXPECT_EQ(generics.SetSurfaceNormal(), 0);
    EXPECT_EQ(settings.m_SurfaceQuality, 1);
    EXPECT_EQ(generics.Disable2xLighting(), 0);
    EXPECT_EQ(settings.m_FilterFlags & render::kFilter2xLighting, 0);
    EXPECT_EQ(generics.Enable2xLighting(), 0);
    EXPECT_NE(settings.m_FilterFlags & render::kFilter2xLighting, 0);
    settings = saved;
}

// Three levels of 4, 2 and 1 pixels a side give three surfaces, numbered 0 to 2. SaveTexture puts
// that number, in three digits, before the extension, while SaveTextureX writes one surface under
// exactly the name given.
TEST_F(GenericsModels, ATextureIsWrittenOneFilePerSurface) {
    std::vector<tools::MulPicture> levels;
    for (int size : {4, 2, 1}) {
        tools::MulPicture picture{size, size, {}};
        // Each pixel takes three bytes and rows have no padding: 48 bytes for the 4 by 4 level,
        // then 12, then 3.
        picture.bgr.assign(static_cast<std::size_t>(size * size * 3), 0x80);
        levels.push_back(picture);
    }
    mDir.Write("checker.mul", tools::WriteMulLayout1(levels));
    // The render hooks are global, so the set in place before InstallTextureSeam is kept and put
    // back at the end.
    const render::GRenderHooks savedHooks = render::RenderHooks();
    render::InstallTextureSeam();
    const render::GTextureHandle handle = render::LoadTexture(*engine, "checker", true);
    ASSERT_NE(handle, 0u);
    render::GTexture* texture = render::GetTexture(*engine, handle);
    ASSERT_NE(texture, nullptr);
    const int surfaces = texture->GetLevelCount();
    ASSERT_EQ(surfaces, 3);
    const std::string out = mDir / "out.bmp";
    EXPECT_EQ(generics.SaveTexture("checker", out.c_str()), 0);
    for (const char* name : {"out_000.bmp", "out_001.bmp", "out_002.bmp"})
        EXPECT_TRUE(FileExists((mDir / name).c_str())) << name;
    EXPECT_FALSE(FileExists(out.c_str()));
    // Index 3 is one past the last surface, so it is refused.
    EXPECT_EQ(generics.SaveTextureX("checker", 3, (mDir / "x.bmp").c_str()), 1);
    EXPECT_EQ(generics.SaveTextureX("checker", 1, (mDir / "x.bmp").c_str()), 0);
    EXPECT_TRUE(FileExists((mDir / "x.bmp").c_str()));
    render::RenderHooks() = savedHooks;
}

TEST_F(GenericsModels, ASwapToAMissingSceneIsRefusedAndKeepsTheGeometry) {
    SceneData& data = MakeScene();
    const std::uint32_t before = data.mCurScene;
    for (const char* name : {"gone", ""}) {
        SCOPED_TRACE(name);
        // The preload pass has to refuse a missing scene just as the working pass does, and
        // mCurScene must come through both unchanged.
        EXPECT_EQ(generics.SetScene(1, name), 1);
        EXPECT_EQ(generics.SetScene(0, name), 1);
        EXPECT_EQ(generics.SetSceneNoPreloadTextures(0, name), 1);
        EXPECT_EQ(data.mCurScene, before);
    }
}

TEST_F(GenericsModels, ExtractedNamesStayInsideTheOutputDirectory) {
    // A name is either taken whole, with backslashes turned into slashes, or refused whole; a bad
    // part is not trimmed away. Refusal covers a ".." part anywhere, a leading slash of either
    // kind, a drive prefix, an empty part and a line break.
    const struct {
        const char* name;
        const char* target; // null: refused
    } cases[] = {
        {"README.TXT", "/out/README.TXT"},
        {"DIR\\SUB\\A.WAV", "/out/DIR/SUB/A.WAV"},
        {"..\\EVIL", nullptr},
        {"A/../../EVIL", nullptr},
        {"\\ROOT", nullptr},
        {"/ROOT", nullptr},
        {"C:EVIL", nullptr},
        {"C:\\EVIL", nullptr},
        {"", nullptr},
        {"A//B", nullptr},
        {"A\nB", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target;
        EXPECT_EQ(Generics::ExtractTarget("/out", c.name, target), c.target != nullptr);
        if (c.target != nullptr) {
            EXPECT_EQ(target, c.target);
        }
    }
    mDir.Write("README.TXT", "read me");
    // The blank second line must be skipped: if it were treated as a name, the list could not
    // succeed, as an empty name is refused.
    mDir.Write("LIST.TXT", "README.TXT\r\n\r\n");
    const std::string out = mDir / "x";
    EXPECT_EQ(generics.Extract("readme.txt", out.c_str()), 0);
    EXPECT_TRUE(FileExists((out + "/README.TXT").c_str()));
    EXPECT_EQ(generics.Extract("@list.txt", (mDir / "y").c_str()), 0);
    EXPECT_TRUE(FileExists((mDir / "y/README.TXT").c_str()));
    EXPECT_EQ(generics.Extract("@missing.txt", out.c_str()), 1);
    // Braces enclose a regular expression, and this one is an unclosed bracket, so it cannot be
    // compiled and the command fails.
    EXPECT_EQ(generics.Extract("{[}", out.c_str()), 1);
    EXPECT_EQ(generics.Extract("..\\README.TXT", out.c_str()), 1);
}

// The numbering is what the protected helper answers; the shot itself is a PNG picture.
struct ShotNames : Generics {
    using Generics::NextScreenShotName;
};

TEST_F(GenericsModels, AScreenShotTakesTheNextFreeNumberAndIsAPng) {
    const std::string directory = mDir.Path() + "/";
    // Numbers 0 to 4 are taken, which makes 5 the next free one.
    for (const char* name :
         {"Shot_000.png", "Shot_001.png", "Shot_002.png", "Shot_003.png", "Shot_004.png"})
        mDir.Write(name, "taken");
    EXPECT_EQ(ShotNames::NextScreenShotName(directory, "Shot_"), directory + "Shot_005.png");
    // The name is worked out before the shot is taken. Asked afterwards, the helper would skip the
    // new file and answer the number after it.
    const std::string next =
        ShotNames::NextScreenShotName(plat::FindWritableDirectory() + "/", "ScreenShot_");
    ASSERT_FALSE(next.empty());
    ASSERT_EQ(generics.ScreenShot(), 0);
    std::ifstream shot(next, std::ios::binary);
    char magic[4] = {};
    shot.read(magic, 4);
    // A PNG file starts with the byte 0x89 and the letters PNG. The escape ends before the P
    // because that is not a hexadecimal digit.
    EXPECT_EQ(std::string(magic, 4), "\x89PNG");
    shot.close();
    // The shot lands in the writable directory and not in the test's own, so it has to be removed
    // by hand. The stream is closed first because Windows does not delete a file that is open this
    // way.
    std::filesystem::remove(next);
}

TEST_F(GenericsModels, ACaseConditionAddedFromTheConsoleIsCheckedOnceCommitted) {
    app->StartGame();
    // These are the app's own commands, available once the game has started, and not the fixture's
    // object.
    Generics& commands = *app->mGenerics;
    int holds = -1;
    EXPECT_EQ(commands.AddCaseLogic("NoSuchCase", "1"), 1);
    EXPECT_EQ(commands.AddCaseLogic("CRATE_OPEN", ""), 1);
    // The flag has not been set in this new game, so the condition is true and CheckCase answers 1
    // once it is committed.
    EXPECT_EQ(commands.AddCaseLogic("CRATE_OPEN", "GetFlag(\"CrateOpened\") == 0"), 0);
    EXPECT_EQ(commands.CommitCaseLogic(), 0);
    EXPECT_EQ(commands.CommitCaseLogic(), 1); // compiled already
    EXPECT_EQ(commands.CheckCase(&holds, "CRATE", "OPEN", "CRATE_OPEN"), 0);
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(commands.CheckCase(&holds, "CRATE", "OPEN", "NoSuchCase"), 1);
    EXPECT_EQ(commands.SetPamphletPage(2), 1);
    // A count of 256 is refused and 3 is taken, so callers must allow for an upper limit and check
    // the result.
    EXPECT_EQ(commands.SetNounVerbCountBoth("CRATE", "OPEN", 256), 1);
    EXPECT_EQ(commands.SetNounVerbCountBoth("CRATE", "OPEN", 3), 0);
}

TEST_F(GenericsModels, AnEmptyExtractWritesTheListingAndTheReadme) {
    vornpack::PackArchive archive;
    vornpack::PackDirectory directory;
    directory.id = vorn::FourCC('C', 'O', 'R', 'E');
    directory.name = "CORE";
    // The entries go in unsorted and in mixed case on purpose, since the listing is expected
    // sorted and in upper case.
    for (const char* name : {"!!!Readme.txt", "b.txt", "a.txt"}) {
        vornpack::PackEntry entry;
        entry.name = name;
        entry.bytes = std::string("bytes of ") + name;
        directory.entries.push_back(entry);
    }
    archive.directories.push_back(directory);
    std::string image, error;
    ASSERT_TRUE(vornpack::PackOne(archive, image, error)) << error;
    // The archive gets a directory apart from mDir, so loose files and extracted output stay out
    // of the search.
    const TempDir data;
    data.Write("core.vrn", image);
    VornFileMgr archives;
    std::string failures;
    archives.AddSearchDirectories(failures, data.Path().c_str(), 0);
    ASSERT_TRUE(failures.empty()) << failures;
    archives.Rescan();
    GFileMgr* saved = gFileMgr;
    // The commands read through this global, so the local archive manager stands in for it during
    // the three extractions and is taken out right after them.
    gFileMgr = &archives;
    const std::string listing = plat::FindWritableDirectory() + "/tq5.log";
    const std::string out = mDir / "out";
    EXPECT_EQ(generics.Extract("", out.c_str()), 0);
    // The pattern is matched against the upper-case names: it picks A.TXT and B.TXT and leaves the
    // readme, which the call before has already written.
    EXPECT_EQ(generics.Extract("{^[AB]\\.TXT$}", out.c_str()), 0);
    EXPECT_EQ(generics.Extract("{^NOTHING$}", out.c_str()), 1);
    gFileMgr = saved;
    std::ifstream in(listing, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. The file is
    // opened in binary so that the CR LF line ends reach the comparison untouched.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "!!!README.TXT\r\nA.TXT\r\nB.TXT\r\n");
    in.close();
    std::filesystem::remove(listing);
    std::ifstream readme(out + "/!!!README.TXT", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(readme)),
                            std::istreambuf_iterator<char>());
    // Only the name changes to upper case; the contents come out byte for byte, with the mixed
    // case they were packed with.
    EXPECT_EQ(bytes, "bytes of !!!Readme.txt");
    EXPECT_TRUE(std::filesystem::exists(out + "/A.TXT"));
    EXPECT_TRUE(std::filesystem::exists(out + "/B.TXT"));
}

} // namespace
