// Layers and the interface manager on a headless display: layer clocks, the push and pop of a
// smaller layer with its messages, pauses and dimmed strips, routing, broadcasts, the layer
// manager and the key translator.
#include "app/screens/game_layer.h"
#include "app/screens/pause_layer.h"
#include "app/screens/screen_services.h"
#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/screen_change.h"
#include "app/world/game/app.h"
#include "app/world/game/game_state.h"
#include "app/world/game/ui_translator.h"
#include "app/world/script/generics.h"
#include "engine/core/sound_services.h"
#include "engine/display/display_state.h"
#include "engine/display/surface.h"
#include "engine/render/render_settings.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_machine.h"
#include "engine/script/vexil_program.h"
#include "engine/script/vexil_types.h"
#include "engine/storage/path_file_mgr.h"
#include "platform/display/display_host.h"
#include "platform/display/surface.h"
#include "platform/os/process_paths.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace {

std::vector<std::string> gLog;

std::string Name(const ParentControl* layer);
std::map<const ParentControl*, std::string> gNames;

std::string Name(const ParentControl* layer) {
    auto it = gNames.find(layer);
    return it != gNames.end() ? it->second : (layer ? "?" : "none");
}

// A layer that notes its messages and input.
class ProbeLayer : public Layer {
public:
    ProbeLayer(std::string name, const GRect& rect, bool answer = false)
        : Layer(rect), mAnswer(answer) {
        gNames[this] = std::move(name);
        Show(true);
    }
    ~ProbeLayer() override { gNames.erase(this); }
    void Note(const std::string& what) { gLog.push_back(Name(this) + " " + what); }
    void OnMessage(int id) override {
        Note(std::to_string(id));
        if (mOnMessage)
            mOnMessage(id);
    }
    void OnLayerMessage1031(ParentControl* a, ParentControl* b) override { Layer3(1031, a, b); }
    void OnLayerMessage1032(ParentControl* a, ParentControl* b) override {
        Layer3(1032, a, b);
        Layer::OnLayerMessage1032(a, b);
    }
    void OnLayerMessage1033(ParentControl* a, ParentControl* b) override { Layer3(1033, a, b); }
    void OnLayerMessage1034(ParentControl* a, ParentControl* b) override { Layer3(1034, a, b); }
    void OnActivate(int time) override {
        Note("activate");
        Layer::OnActivate(time);
    }
    void OnDeactivate(int time) override {
        Note("deactivate");
        Layer::OnDeactivate(time);
    }
    bool OnClick(GPoint, int) override {
        Note("click");
        return mAnswer;
    }
    bool OnKeyDown(int key, int) override {
        Note("key " + std::to_string(key));
        return mAnswer;
    }
    void Layer3(int id, ParentControl* a, ParentControl* b) {
        Note(std::to_string(id) + " " + Name(a) + " " + Name(b));
        if (mOnMessage)
            mOnMessage(id);
    }
    bool mAnswer;
    std::function<void(int)> mOnMessage;
};

class Child : public Control {
public:
    explicit Child(const GRect& r) : Control(r) { Show(true); }
    void OnUpdate(int time) override { mTimes.push_back(time); }
    bool OnClick(GPoint, int) override {
        gLog.push_back("capture click");
        return false;
    }
    void OnMessage(int id) override { gLog.push_back("capture " + std::to_string(id)); }
    std::vector<int> mTimes;
};

// Sounds by id: type and whether playing.
class FakeSounds : public GSoundMgr {
public:
    bool IsPlaying(int id) override { return mPlaying.count(id) != 0 && mPlaying[id]; }
    int GetSoundType(int id) override { return mTypes[id]; }
    std::map<int, int> mTypes;
    std::map<int, bool> mPlaying;
};

class LayersTest : public DisplayTest {
protected:
    void SetUp() override {
        gLog.clear();
        DisplayTest::SetUp();
        Start(kRasterDetect, 640, 480, false);
        InstallScreens();
        app = std::make_unique<App>(nullptr, nullptr);
        app->BuildInterface();
        ui = app->mInterfaceMgr;
        layers = app->mLayerMgr;
        gNames[ui->GetPrivateBottomLayer()] = "bottom";
    }
    void TearDown() override {
        app.reset();
        gNames.clear();
        DisplayTest::TearDown();
    }
    std::uint16_t ScreenAt(int x, int y) {
        plat::Surface& s = *GetDisplayState().mScreen;
        const plat::SurfaceMemory m = s.Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }
    void Frame() {
        GRegion dirty = GetGameUIHooks()->TakeDirtyRegion();
        ui->Draw(GetDisplayState().mScreenSprite, &dirty);
    }

    plat::headless::ManualClock& clock() { return session.clock(); }
    std::unique_ptr<App> app;
    InterfaceMgr* ui = nullptr;
    LayerMgr* layers = nullptr;
};

} // namespace

TEST_F(LayersTest, LayerClockStandsStillWhileInactive) {
    const int base = engine->GetGameTime();
    ProbeLayer layer("L", GetScreenRect());
    Child child(GRect(0, 0, 10, 10));
    layer.AddChild(&child);
    clock().Advance(2000);
    layer.Activate();
    EXPECT_EQ(layer.GetTime(), base);
    clock().Advance(3000);
    layer.Deactivate();
    EXPECT_EQ(layer.GetTime(), base + 3000);
    clock().Advance(5000);
    EXPECT_EQ(layer.GetTime(), base + 3000);
    // An update carrying the game time reaches the children with the layer's frozen time.
    layer.HandleMessage(CreateTimeMessage(kMsgUpdate, engine->GetGameTime()));
    EXPECT_EQ(child.mTimes, std::vector<int>{base + 3000});
    layer.Activate();
    clock().Advance(700);
    EXPECT_EQ(layer.GetTime(), base + 3700);
    layer.RemoveChild(&child);
}

TEST_F(LayersTest, PushingASmallLayerPausesDimsAndPopResumes) {
    // The game view under test is a plain full-screen layer filled with a colour.
    ProbeLayer game("game", GetScreenRect());
    ui->Push(&game, 2);
    ASSERT_TRUE(FillOnto(GetDisplayState().mScreenSprite, 0x808080, nullptr, 1.0f));
    const std::uint16_t full = ScreenAt(10, 10);
    GRect centred(170, 140, 470, 340);
    ProbeLayer small("small", centred);
    gLog.clear();
    small.mOnMessage = [&](int id) {
        // The engine pausing between the stages: lost.
        if (id == 1031)
            SendUIMessage(CreateTimeMessage(kMsgDeactivate, 0));
    };
    small.Push(0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"game 1033 game small", "game deactivate",
                                              "small 1031 game small", "small 1037",
                                              "small activate", "small 1032 game small"}));
    ASSERT_EQ(ui->GetLayerStack().size(), 3u);
    EXPECT_TRUE(ui->GetLayerStack()[1].mPauseCookie != nullptr);
    EXPECT_EQ(ui->GetCurrentLayer(), &small);
    // The four strips and the layer tile the screen; the strips are the room at half light.
    const GRect strips[] = {game.mLeft.GetRect(), game.mTop.GetRect(), game.mRight.GetRect(),
                            game.mBottom.GetRect()};
    long area = (centred.right - centred.left) * (centred.bottom - centred.top);
    for (const GRect& s : strips)
        area += (s.right - s.left) * (s.bottom - s.top);
    EXPECT_EQ(area, 640L * 480L);
    EXPECT_EQ(strips[1], GRect(0, 0, 640, 140));
    EXPECT_EQ(strips[0], GRect(0, 140, 170, 340));
    FillOnto(GetDisplayState().mScreenSprite, 0xFFFFFF, nullptr, 1.0f);
    const std::uint16_t white = ScreenAt(300, 200);
    Frame();
    const std::uint16_t dim = ScreenAt(10, 10);
    EXPECT_NE(dim, full);
    const int fullGreen = (full >> 5) & 63, dimGreen = (dim >> 5) & 63;
    EXPECT_NEAR(dimGreen, fullGreen / 2, 1);
    EXPECT_EQ(ScreenAt(630, 470), dim);
    EXPECT_EQ(ScreenAt(300, 200), white) << "nothing is drawn under the small layer";

    gLog.clear();
    small.mOnMessage = nullptr;
    small.Pop();
    EXPECT_EQ(gLog, (std::vector<std::string>{"small 1038", "small 1033 small game",
                                              "small deactivate", "game activate",
                                              "game 1032 small game", "small 1034 small game"}));
    EXPECT_EQ(ui->GetLayerStack().size(), 2u);
    EXPECT_TRUE(game.mLeft.IsEmpty()) << "activation clears the strips";
    // Pause mode 2 records nothing.
    small.Push(2);
    EXPECT_TRUE(ui->GetLayerStack()[1].mPauseCookie == nullptr);
    EXPECT_EQ(ui->GetLayerStack()[1].mSaveAmbientSound, 2);
    small.Pop();
    game.Pop();
    // The private bottom layer is never popped.
    ui->Pop(true);
    ASSERT_EQ(ui->GetLayerStack().size(), 1u);
    EXPECT_EQ(ui->GetCurrentLayer(), ui->GetPrivateBottomLayer());
}

// A save from a smaller screen loaded here: the covered layer keeps strips that tile the screen
// around the small one, and the small one, which has none, gets none.
TEST_F(LayersTest, AScreenChangeKeepsTheCoveredLayersStripsAndGivesNoneToALayerWithout) {
    ProbeLayer game("game", GetScreenRect());
    ui->Push(&game, 2);
    const GRect centred(170, 140, 470, 340);
    ProbeLayer small("small", centred);
    small.Push(2);
    ASSERT_FALSE(game.mLeft.IsEmpty());
    ASSERT_TRUE(small.mLeft.IsEmpty() && small.mTop.IsEmpty() && small.mRight.IsEmpty() &&
                small.mBottom.IsEmpty());
    SendUIMessage(BuildScreenChangeMessage(320, 240));
    EXPECT_EQ(game.mLeft.GetRect(), GRect(0, 140, 170, 340));
    EXPECT_EQ(game.mTop.GetRect(), GRect(0, 0, 640, 140));
    EXPECT_EQ(game.mRight.GetRect(), GRect(470, 140, 640, 340));
    EXPECT_EQ(game.mBottom.GetRect(), GRect(0, 340, 640, 480));
    EXPECT_TRUE(small.mLeft.IsEmpty() && small.mTop.IsEmpty() && small.mRight.IsEmpty() &&
                small.mBottom.IsEmpty());
    small.Pop();
    game.Pop();
}

// A covered layer draws its dimmed strips back only where the region to draw lies, and never
// under the layer that covers it.
TEST_F(LayersTest, TheStripsAreDrawnBackOnlyWhereTheRegionLies) {
    ProbeLayer game("game", GetScreenRect());
    ui->Push(&game, 2);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    ASSERT_TRUE(FillOnto(screen, 0x808080, nullptr, 1.0f));
    const GRect centred(170, 140, 470, 340);
    ProbeLayer small("small", centred);
    small.Push(0);
    ASSERT_FALSE(game.mTop.IsEmpty());
    FillOnto(screen, 0xFFFFFF, nullptr, 1.0f);
    const std::uint16_t white = ScreenAt(0, 0);
    GRegion region;
    region.AddRect(GRect(0, 0, 50, 480));
    region.AddRect(GRect(100, 100, 640, 160));
    game.DrawBorders(screen, &region);
    const std::uint16_t dim = ScreenAt(10, 10);
    EXPECT_NE(dim, white);
    for (int y = 0; y < 480; y += 5)
        for (int x = 0; x < 640; x += 5) {
            const bool inStrip =
                x < centred.left || x >= centred.right || y < centred.top || y >= centred.bottom;
            const bool inRegion = x < 50 || (x >= 100 && y >= 100 && y < 160);
            ASSERT_EQ(ScreenAt(x, y), inStrip && inRegion ? dim : white) << x << "," << y;
        }
    small.Pop();
}

TEST_F(LayersTest, RoutingOrderAndBroadcasts) {
    ProbeLayer top("top", GetScreenRect(), true);
    ui->Push(&top, 2);
    Child holder(GRect(0, 0, 10, 10));
    ui->SetMouseCapture(&holder);
    gLog.clear();
    EXPECT_TRUE(ui->RouteMouseButton(GPoint(300, 300), 0, &EventHandler::OnClick));
    EXPECT_EQ(gLog, (std::vector<std::string>{"capture click", "top click"}));
    // Setting the capture on its holder tells the holder it lost it.
    gLog.clear();
    ui->SetMouseCapture(&holder);
    EXPECT_EQ(gLog, std::vector<std::string>{"capture 1026"});
    ui->ReleaseMouseCapture();
    gLog.clear();
    // F11 writes a screen shot and goes nowhere; other keys reach the translator, then the top
    // layer.
    const std::string shot = plat::FindWritableDirectory() + "/ScreenShot_000.png";
    std::filesystem::remove(shot);
    // Screen shots are written through the file manager.
    TempDir dir;
    PathFileMgr files;
    files.AddSearchPathEntry(PathFileMgr::kMainList, dir.Path().c_str(), 0, PathFileMgr::kUnindexed,
                             false);
    files.RebuildSearchPaths();
    GFileMgr* savedFiles = gFileMgr;
    gFileMgr = &files;
    ui->OnKeyDown(122, 0);
    EXPECT_TRUE(std::filesystem::exists(shot));
    std::filesystem::remove(shot);
    gFileMgr = savedFiles;
    ui->OnKeyDown(65, 0);
    EXPECT_EQ(gLog, std::vector<std::string>{"top key 65"});
    // A capture holder destroyed while holding leaves nothing behind.
    {
        Child doomed(GRect(0, 0, 5, 5));
        ui->SetMouseCapture(&doomed);
    }
    EXPECT_EQ(ui->GetMouseCapture(), nullptr);
    // 1129 reaches each distinct layer once: stacked and owned by the layer manager, owned only.
    gLog.clear();
    layers->OpenLayer(kLayerPause, 2);
    Layer* pause = layers->GetLayer(kLayerPause, false);
    Layer* death = layers->GetLayer(kLayerDeath, true);
    int reached = 0;
    struct Counter : Control {
        int* n;
        explicit Counter(int* count) : n(count) {}
        void OnScreenChange(GSize, const GRect&, const GRect&) override { ++*n; }
    } counter(&reached);
    pause->AddBroadcastTarget(&counter);
    top.AddBroadcastTarget(&counter);
    ui->GetPrivateBottomLayer()->AddBroadcastTarget(&counter);
    death->AddBroadcastTarget(&counter);
    ui->DispatchMessage(RefHolder<UIMessage>(
        new UIScreenChangeMessage(kMsgScreenChange, GSize(640, 480), GRect(), GRect())));
    EXPECT_EQ(reached, 4);
    layers->CloseLayer(kLayerPause);
    top.Pop();
}

TEST_F(LayersTest, LayerManagerMakesLayersByTypeAndPopsToOne) {
    EXPECT_EQ(layers->GetLayer(-1, true), nullptr);
    EXPECT_EQ(layers->GetLayer(16, true), nullptr);
    layers->CloseLayer(99);
    Layer* inset = layers->GetLayer(kLayerInset, true);
    Layer* scene = layers->GetLayer(kLayerScene, false);
    ASSERT_NE(inset, nullptr);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(inset, scene);
    EXPECT_NE(dynamic_cast<GameLayer*>(inset), nullptr);
    EXPECT_EQ(layers->GetLayer(kLayerScene, true), scene);

    layers->OpenLayer(kLayerScene, 2);
    layers->OpenLayer(kLayerInventory, 1);
    layers->OpenLayer(kLayerCloseUp, 1);
    layers->OpenLayer(kLayerPause, 0);
    EXPECT_EQ(layers->GetCurrentLayerType(), kLayerPause);
    layers->CloseLayer(kLayerInventory); // not on top: nothing
    EXPECT_EQ(ui->GetLayerStack().size(), 5u);
    ui->mUpdateOnLayerChange = true;
    layers->PopToLayer(kLayerInventory);
    EXPECT_EQ(layers->GetCurrentLayerType(), kLayerInventory);
    EXPECT_EQ(ui->GetLayerStack().size(), 3u);
    EXPECT_TRUE(ui->mUpdateOnLayerChange);
    // A type that is not stacked pops down to the bottom, which stays.
    layers->PopToLayer(kLayerTitle);
    EXPECT_EQ(ui->GetLayerStack().size(), 1u);
}

TEST_F(LayersTest, TranslatorTable) {
    UITranslator& keys = *ui->GetUITranslator();
    // The pictures of the help screen's widgets.
    for (const char* name : {"s_slider_uparrow", "s_slider_dwnarrow", "closewin_up",
                             "closewin_down", "closewin_hover"})
        engine->FillSprite(engine->CreateSprite(name, 6, 6, kKindScreen), 0x808080, nullptr, 1.0f);
    layers->OpenLayer(kLayerScene, 2);
    const int f1 = keys.GetKey(UIKeyType_Help);
    const int f2 = keys.GetKey(UIKeyType_Help2);
    ASSERT_NE(f2, 0);
    ASSERT_NE(f2, f1);
    const struct {
        int key;
        int stateOnTop; // game state pushed for the key (-1: idle)
        bool verbModal; // a script holds the verbs modal (its own command)
        int typeBefore;
        bool answer;
        int typeAfter;
    } cases[] = {
        {'P', -1, false, kLayerScene, true, kLayerPause},
        {'I', -1, false, kLayerPause, false, kLayerPause},
        {19, -1, false, kLayerPause, true, kLayerScene},
        {'I', kPlayingActionState, false, kLayerScene, false, kLayerScene},
        // Modal verbs keep the inventory and the help shut; the help key is still taken.
        {'I', -1, true, kLayerScene, false, kLayerScene},
        {f1, -1, true, kLayerScene, true, kLayerScene},
        {f2, -1, true, kLayerScene, true, kLayerScene},
        {'I', -1, false, kLayerScene, true, kLayerInventory},
        {'I', -1, false, kLayerInventory, true, kLayerScene},
        {116, -1, false, kLayerScene, true, kLayerScene}, // quick save and load: swallowed
        {117, -1, false, kLayerScene, true, kLayerScene},
        {f1, -1, false, kLayerScene, true, kLayerGameHelp},
        {27, -1, false, kLayerGameHelp, false, kLayerGameHelp},
        {'Q', -1, false, kLayerGameHelp, false, kLayerGameHelp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << c.key << " on " << c.typeBefore << (c.verbModal ? " modal" : ""));
        ASSERT_EQ(layers->GetCurrentLayerType(), c.typeBefore);
        std::unique_ptr<GameStateLock> lock;
        if (c.stateOnTop >= 0)
            lock = std::make_unique<GameStateLock>(c.stateOnTop);
        ASSERT_EQ(app->mGenerics->SetVerbModal(c.verbModal ? 1 : 0), 0);
        EXPECT_EQ(keys.OnKeyDown(c.key, 0), c.answer);
        EXPECT_EQ(layers->GetCurrentLayerType(), c.typeAfter);
    }
    layers->CloseLayer(kLayerGameHelp);
    // The second help key opens the help as the first does.
    EXPECT_TRUE(keys.OnKeyDown(f2, 0));
    EXPECT_EQ(layers->GetCurrentLayerType(), kLayerGameHelp);
    layers->CloseLayer(kLayerGameHelp);
    // Escape closes a close-up when idle.
    layers->OpenLayer(kLayerCloseUp, 1);
    EXPECT_TRUE(keys.OnKeyDown(27, 0));
    EXPECT_EQ(layers->GetCurrentLayerType(), kLayerScene);
    // With two actions on one key, the lower action wins; a key bound anew is the one asked.
    keys.SetKey(UIKeyType_Help, 'P');
    EXPECT_EQ(keys.GetKey(UIKeyType_Help), 'P');
    EXPECT_TRUE(keys.OnKeyDown('P', 0));
    EXPECT_EQ(layers->GetCurrentLayerType(), kLayerPause);
    layers->CloseLayer(kLayerPause);
    keys.SetKey(UIKeyType_Help, f1);
}

TEST_F(LayersTest, GammaKeysStopAtTheirLimitsAndAnnounceTheChange) {
    // A display whose gamma can be set: a full screen, which owns the display's ramp (a window
    // on the 3D device shows no gamma of the game's).
    engine->ShutdownDisplay();
    Start(kRasterDetect, 640, 480, true);
    ASSERT_TRUE(render::GetRenderSettings().IsGammaAdjustable());
    layers->OpenLayer(kLayerScene, 2);
    UITranslator& keys = *ui->GetUITranslator();
    int announced = 0;
    struct Listener : Control {
        int* n;
        explicit Listener(int* count) : n(count) {}
        void OnMessage(int id) override { *n += id == 1130; }
    } listener(&announced);
    ui->GetGlobalLayer()->AddBroadcastTarget(&listener);
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(keys.OnKeyDown(keys.GetKey(UIKeyType_GammaUp), 0));
    float gamma = 0.0f;
    app->mGenerics->GetGamma(&gamma);
    EXPECT_FLOAT_EQ(gamma, 4.0f);
    EXPECT_EQ(announced, 40);
    for (int i = 0; i < 40; ++i)
        keys.OnKeyDown(keys.GetKey(UIKeyType_GammaDown), 0);
    app->mGenerics->GetGamma(&gamma);
    EXPECT_FLOAT_EQ(gamma, 0.5f);
    app->mGenerics->SetGamma(1.0f);
    ui->GetGlobalLayer()->RemoveBroadcastTarget(&listener);
}

TEST_F(LayersTest, PauseCookiePausesPlayingSoundsByType) {
    auto sounds = std::make_unique<FakeSounds>();
    FakeSounds& s = *sounds;
    engine->m_SoundMgr = std::move(sounds);
    s.mTypes = {{1, kSoundSFX},      {2, kSoundAmbient},  {3, kSoundMusic},
                {4, kSoundDialogue}, {5, kSoundDialogue}, {6, kSoundUnknown}};
    s.mPlaying = {{1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {6, true}};
    PauseCookie cookie;
    const struct {
        int id;
        bool overGame, pause;
    } cases[] = {{1, false, false}, {1, true, true},   {2, true, false}, {3, true, false},
                 {4, false, true},  {5, false, false}, {6, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.overGame)
            layers->OpenLayer(kLayerScene, 2);
        EXPECT_EQ(cookie.ShouldPauseSound(c.id), c.pause);
        if (c.overGame)
            layers->CloseLayer(kLayerScene);
    }
    engine->m_SoundMgr.reset();
}

TEST_F(LayersTest, DrawTouchesOnlyTheDirtyRegion) {
    const std::uint32_t sprite = engine->CreateSprite("red", 100, 100, kKind565);
    engine->FillSprite(sprite, 0xFF0000, nullptr, 1.0f);
    ParentControl parent(GRect(0, 0, 640, 480));
    parent.Show(true);
    SpriteControl child(GPoint(50, 50), sprite);
    child.Show(true);
    parent.AddChild(&child);
    FillOnto(GetDisplayState().mScreenSprite, 0xFFFFFF, nullptr, 1.0f);
    const std::uint16_t white = ScreenAt(0, 0);
    GRegion clip;
    clip.AddRect(GRect(60, 60, 80, 70));
    clip.AddRect(GRect(120, 130, 200, 200));
    parent.Draw(GetDisplayState().mScreenSprite, &clip);
    for (int y = 40; y < 160; y += 3)
        for (int x = 40; x < 160; x += 3) {
            const bool inClip = (x >= 60 && x < 80 && y >= 60 && y < 70) ||
                                (x >= 120 && x < 150 && y >= 130 && y < 150);
            ASSERT_EQ(ScreenAt(x, y) != white, inClip) << x << "," << y;
        }
    parent.RemoveChild(&child);
}

// A sprite under many parts of a dirty region (a background under scattered changes) draws
// them as one blit a part does, whether the parts go one by one or, from the third on, in one
// hold of both surfaces: the same pixels, the same rows told to the screen's copy, and each
// part meets the failure the display injects for its blit.
TEST_F(LayersTest, ASpriteUnderManyDirtyPartsDrawsAsOneBlitAPart) {
    constexpr std::uint32_t kKey = 0xFF00FF;
    const std::uint32_t sprite = engine->CreateSprite("many", 200, 150, kKind565);
    for (int band = 0; band < 10; ++band) {
        const GRect stripe(band * 20, 0, band * 20 + 20, 150);
        engine->FillSprite(sprite, 0x102030u * static_cast<std::uint32_t>(band + 1), &stripe, 1.0f);
    }
    for (int y = 0; y < 150; y += 30) {
        const GRect hole(15, y, 185, y + 10);
        engine->FillSprite(sprite, kKey, &hole, 1.0f);
    }
    ParentControl parent(GRect(0, 0, 640, 480));
    parent.Show(true);
    SpriteControl child(GPoint(30, 40), sprite);
    child.Show(true);
    parent.AddChild(&child);
    GRegion clip;
    for (const GRect& r : {GRect(35, 45, 60, 70), GRect(100, 50, 140, 60), GRect(20, 100, 80, 130),
                           GRect(150, 90, 250, 120), GRect(40, 150, 90, 200),
                           GRect(120, 170, 160, 230), GRect(400, 300, 450, 350)})
        clip.AddRect(r);
    ASSERT_EQ(clip.GetCount(), 7);
    plat::Surface& screen = *GetDisplayState().mScreen;
    auto& faults = *session.backend().Display().Faults();
    struct Shot {
        std::vector<std::uint16_t> pixels;
        std::vector<std::uint8_t> rows;
    };
    // Draws the sprite over a white screen with the clip whole or a part at a time.
    const auto draw = [&](bool whole, int failures) {
        FillOnto(GetDisplayState().mScreenSprite, 0xFFFFFF, nullptr, 1.0f);
        Shot shot;
        screen.TakeRowsWrittenSinceCopy(shot.rows);
        for (int i = 0; i < failures; ++i)
            faults.Push(plat::DisplayFaults::kBlt, plat::DDERR_INVALIDRECT);
        if (whole) {
            parent.Draw(GetDisplayState().mScreenSprite, &clip);
        } else {
            for (const GRect& r : clip) {
                GRegion part;
                part.AddRect(r);
                parent.Draw(GetDisplayState().mScreenSprite, &part);
            }
        }
        faults.Clear();
        screen.TakeRowsWrittenSinceCopy(shot.rows);
        const plat::SurfaceMemory m = screen.ReadMemory();
        for (int y = 0; y < 480; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch);
            shot.pixels.insert(shot.pixels.end(), row, row + 640);
        }
        return shot;
    };
    for (const bool keyed : {false, true}) {
        engine->SetSpriteTransparent(sprite, keyed);
        for (const int failures : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << "keyed " << keyed << ", failures " << failures);
            const Shot apart = draw(false, failures);
            const Shot together = draw(true, failures);
            EXPECT_TRUE(together.pixels == apart.pixels);
            EXPECT_TRUE(together.rows == apart.rows);
            // The failed parts stay white, the others show the sprite (and its holes, keyed).
            const std::uint16_t white = apart.pixels[0];
            const auto at = [&](int x, int y) {
                return together.pixels[static_cast<std::size_t>(y * 640 + x)];
            };
            int drawnParts = 0;
            for (const GRect& r : clip) {
                GRect part;
                if (!part.Intersect(r, child.GetRect()))
                    continue;
                bool drawn = false;
                for (int y = part.top; y < part.bottom; ++y)
                    for (int x = part.left; x < part.right; ++x)
                        drawn = drawn || at(x, y) != white;
                drawnParts += drawn;
            }
            EXPECT_EQ(drawnParts, 6 - failures);
            if (failures == 0) {
                EXPECT_EQ(at(50, 45) == white, keyed);
                EXPECT_NE(at(50, 55), white);
            }
        }
    }
    parent.RemoveChild(&child);
}

// A script called without a host joins the current layer: a yield leaves it running, and that
// layer's next update takes it on, whether the call ran it to the yield or as if to completion.
TEST_F(LayersTest, AScriptsYieldContinuesOnTheCurrentLayersNextUpdate) {
    ProbeLayer game("game", GetScreenRect());
    ui->Push(&game, 2);
    XVexilEngine vexil(XVexilCompile_Bare, XVexilLevel_Debug);
    const std::string source = "symbols{int phase$;}code{main$(){phase$ = 1; yield; phase$ = 2;}}";
    for (const int mode : {XVexilEngine::kRunToYield, XVexilEngine::kRunToCompletion}) {
        SCOPED_TRACE(mode);
        const int program = vexil.BuildProgram(
            "phases", reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
        ASSERT_NE(program, -1);
        vexil.CallFunction(program, "main$", nullptr, nullptr, mode);
        std::vector<int> running;
        vexil.ListMachines(running);
        ASSERT_EQ(running.size(), 1u);
        XVexilMachine* machine = vexil.GetMachine(running[0]);
        const auto phase = [&] { return XVexilToInt(vexil.GetProgram(program)->mVariables[0]); };
        EXPECT_EQ(phase(), 1);
        EXPECT_EQ(machine->GetHost(), &game);
        clock().Advance(16);
        ui->DispatchMessage(CreateTimeMessage(kMsgUpdate, engine->GetGameTime()));
        EXPECT_EQ(phase(), 2);
        EXPECT_EQ(machine->GetState(), XVexilMachine::kIdle);
        vexil.ReleaseProgram(program);
    }
    game.Pop();
}
