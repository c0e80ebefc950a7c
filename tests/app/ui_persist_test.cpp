// Saves of the interface in both forms: the layer stack with its pauses, clocks and dimmed
// strips, the layer manager's layers, and a screen of stock controls held by value and
// through pointers, each loaded back into a running interface that had moved on.
#include "app/screens/caption_mgr.h"
#include "app/screens/controls_screen.h"
#include "app/screens/fingerprint_layer.h"
#include "app/screens/help_screen.h"
#include "app/screens/lsr_layer.h"
#include "app/screens/pause_button.h"
#include "app/screens/pause_layer.h"
#include "app/ui/background_control.h"
#include "app/ui/button.h"
#include "app/ui/color_control.h"
#include "app/ui/control_persist.h"
#include "app/ui/cursor_spec.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/text_control.h"
#include "app/ui/toggle_button.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/font_mgr.h"
#include "engine/display/hide_cursor.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/sprite.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/member_persist.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_fixture.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A screen as the game's screens are built: a title held by value, a background, a colour
// fill and a toggle held through pointers, all children of the panel.
class Panel : public Layer {
    G_DECLARE_RUNTIME_CLASS()
    explicit Panel(const GRect& rect) : Layer(rect) {
        sRuntimeClass.AddInstance(this);
        Build();
    }
    explicit Panel(LoadPath path) : Layer(path) { sRuntimeClass.AddInstance(this); }
    ~Panel() override { sRuntimeClass.RemoveInstance(this); }
    static bool PersistMembers(void* object, GPersistState& s, int) {
        auto* p = static_cast<Panel*>(object);
        bool ok = PersistOwned(s, "mFill", p->mFill);
        ok = PersistOwned(s, "mBack", p->mBack) && ok;
        ok = PersistOwned(s, "mToggle", p->mToggle) && ok;
        return ok;
    }
    void Build() {
        Show(true);
        const GRect r = GetRect();
        mBack = std::make_unique<BackgroundControl>(GRect(r.left, r.top, r.left + 100, r.top + 40));
        mFill = std::make_unique<ColorControl>(GRect(r.left, r.top + 40, r.left + 60, r.top + 60),
                                               0x0000FF00, 0.5f);
        mToggle = std::make_unique<ToggleButton>(false);
        mTitle.SetRect(GRect(r.left + 64, r.top + 44, r.left + 64, r.top + 44));
        mTitle.SetText("panel");
        for (Control* c : {static_cast<Control*>(mBack.get()), static_cast<Control*>(mFill.get()),
                           static_cast<Control*>(&mTitle), static_cast<Control*>(mToggle.get())}) {
            c->Show(true);
            AddChild(c);
        }
    }
    TextControl mTitle;
    std::unique_ptr<BackgroundControl> mBack;
    std::unique_ptr<ColorControl> mFill;
    std::unique_ptr<ToggleButton> mToggle;
};
GRuntimeClass* const kPanelBases[] = {&Layer::sRuntimeClass};
void* MakePanel() {
    return new Panel(BroadcastTarget::LoadPath{});
}
GRuntimeClass Panel::sRuntimeClass("TestPanel", 1, sizeof(Panel), GRuntimeClass::kDefaultOrder,
                                   &MakePanel, &Panel::PersistMembers, nullptr, 1, kPanelBases,
                                   &DeleteInstance<Panel>);

class UiPersistTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        layers = app->mLayerMgr;
    }
    // Per entry: type, clock, active, pause mode, paused animations held.
    std::string View() {
        std::string v;
        for (const LayerStackEntry& e : ui->GetLayerStack())
            v += std::to_string(layers->GetLayerType(e.mLayer)) + ":" +
                 std::to_string(e.mLayer->GetTime()) + (e.mLayer->IsActive() ? ":on:" : ":off:") +
                 std::to_string(e.mSaveAmbientSound) + (e.mPauseCookie ? ":cookie " : " ");
        return v;
    }
    // Hosts are made with the engine running, so that they save its resources.
    void Save(const std::string& file, bool binary) {
        QuietSaveHost host;
        ASSERT_TRUE(SaveGame(host, journal, file, "ui", binary, 0)) << host.mMessages;
    }
    void Load(const std::string& file) {
        QuietSaveHost host;
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
    }
    SaveJournal journal;
    LayerMgr* layers = nullptr;
};

TEST_F(UiPersistTest, ASaveWithLayersPushedLoadsTheSameStackClocksAndStrips) {
    const std::string file = mDir / "stack.tq5";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        ClearScreen(0x00C08040);
        ASSERT_TRUE(layers->OpenLayer(kLayerInventory, 2));
        Tick(300);
        ASSERT_TRUE(layers->OpenLayer(kLayerPause, 0));
        Tick(700);
        Layer* inventory = layers->GetLayer(kLayerInventory, false);
        ASSERT_FALSE(inventory->mTop.IsEmpty());
        const GRect strip = inventory->mTop.GetRect();
        GetGameUIHooks()->InvalidateRect(GetScreenRect());
        Frame();
        const std::uint16_t dimmed = Pixel(strip.left + 5, strip.top + 5);
        const std::uint16_t picture = Pixel(320, 240);
        const std::string before = View();
        Save(file, binary);

        // The game moves on: the pause ends, another screen opens.
        layers->CloseLayer(kLayerPause);
        layers->CloseLayer(kLayerInventory);
        ASSERT_TRUE(layers->OpenLayer(kLayerTitle, 0));
        Tick(2000);
        Load(file);

        EXPECT_EQ(View(), before);
        Layer* loaded = layers->GetLayer(kLayerInventory, false);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->mTop.GetRect(), strip);
        EXPECT_FALSE(loaded->IsActive());
        EXPECT_TRUE(layers->GetLayer(kLayerPause, false)->IsActive());
        ClearScreen(0);
        GetGameUIHooks()->InvalidateRect(GetScreenRect());
        Frame();
        EXPECT_EQ(Pixel(strip.left + 5, strip.top + 5), dimmed);
        EXPECT_EQ(Pixel(320, 240), picture);

        // The loaded stack pops as the saved one would have.
        layers->CloseLayer(kLayerPause);
        EXPECT_TRUE(loaded->IsActive());
        EXPECT_TRUE(loaded->mTop.IsEmpty());
        layers->CloseLayer(kLayerInventory);
        EXPECT_EQ(ui->GetLayerStack().size(), 1u);
        layers->CloseLayer(kLayerTitle);
    }
}

TEST_F(UiPersistTest, StockControlsHeldByValueOrPointerLoadTheSameAndDrawTheSame) {
    // Pictures made in memory keep their pixels in a save (the game's come from files).
    const std::uint32_t tile = MakeSprite("tile", 40, 20, 0x000080FF);
    const std::uint32_t up = MakeSprite("t_up", 30, 20, 0x00FF0000);
    const std::uint32_t down = MakeSprite("t_down", 30, 20, 0x000000FF);
    for (std::uint32_t sprite : {tile, up, down})
        engine->GetSprite(sprite)->SetSavePixels(true);
    // The panel lives as long as the test: a load finds it and fills it.
    Panel panel(GRect(200, 100, 400, 200));
    KeepAsCore(&panel);
    ui->GetGlobalLayer()->AddChild(&panel);
    panel.mBack->SetBackground(tile, GPoint(100, 0), 0x00404040, -3, 1);
    panel.mToggle->Setup(GPoint(300, 150), up, down, 0, 0, "click.wav", nullptr, nullptr);
    panel.mToggle->mShortcutKey = 'T';
    panel.mToggle->Toggle();
    panel.mTitle.SetBlink(true, 500);
    // Hidden: the picture compared is the controls' own, not the font's.
    panel.mTitle.Show(false);
    panel.mFill->SetToolTipText("fill");
    const auto pixels = [this] {
        ClearScreen(0);
        GetGameUIHooks()->InvalidateRect(GetScreenRect());
        Frame();
        std::vector<std::uint16_t> all;
        for (int y = 100; y < 200; y += 3)
            for (int x = 200; x < 400; x += 3)
                all.push_back(Pixel(x, y));
        return all;
    };
    const std::vector<std::uint16_t> before = pixels();
    const std::string file = mDir / "panel.tq5";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Save(file, binary);
        // Everything changes, and one control is gone.
        panel.mTitle.SetText("other text");
        panel.mFill.reset();
        panel.mToggle->Toggle();
        panel.mBack->SetBackground(0, GPoint(), 0, 0, 0);
        Load(file);

        ASSERT_NE(panel.mFill, nullptr);
        EXPECT_EQ(panel.mFill->GetColor(), 0x0000FF00u);
        EXPECT_FLOAT_EQ(panel.mFill->GetOpacity(), 0.5f);
        ASSERT_NE(panel.mFill->GetToolTip(), nullptr);
        EXPECT_EQ(panel.mFill->GetToolTip()->mText, "fill");
        EXPECT_EQ(panel.mTitle.GetText(), "panel");
        EXPECT_TRUE(panel.mTitle.mBlink);
        EXPECT_FALSE(panel.mTitle.IsVisible());
        EXPECT_EQ(panel.mToggle->mShortcutKey, 'T');
        EXPECT_EQ(panel.mToggle->mClickSound, "click.wav");
        // Toggled, the button shows its pictures the other way round.
        EXPECT_STRCASEEQ(engine->GetSprite(panel.mToggle->mUpSprite)->GetName(), "t_down");
        EXPECT_TRUE(panel.HasChild(panel.mFill.get()));
        EXPECT_TRUE(panel.HasChild(&panel.mTitle));
        EXPECT_EQ(panel.GetChildren().GetCount(), 4);
        EXPECT_EQ(pixels(), before);
    }
    ui->GetGlobalLayer()->RemoveChild(&panel);
}

TEST_F(UiPersistTest, ATrackPausedUnderAPushedLayerComesBackWithItsPop) {
    mDir.Write("amb.stk", "[SOUND]\nName=a.wav\nLoop=1\n");
    SoundTrackMgr* tracks = app->mSoundTrackMgr;
    ASSERT_NE(tracks, nullptr);
    const std::string file = mDir / "tracks.tq5";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        tracks->PlaySoundTrack("amb", true);
        ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
        ASSERT_TRUE(layers->OpenLayer(kLayerInventory, 0));
        ASSERT_TRUE(tracks->GetRunningTracks().empty());
        Save(file, binary);
        // The game goes on without the screen and the track.
        layers->CloseLayer(kLayerInventory);
        tracks->StopAllSoundTracks();
        Tick(100);
        Load(file);

        const LayerStackEntry& covered = ui->GetLayerStack().front();
        ASSERT_NE(covered.mSndPauseCookie, nullptr);
        EXPECT_EQ(covered.mSndPauseCookie->pausedSndTracksNames,
                  std::vector<std::string>{"amb.stk"});
        EXPECT_TRUE(tracks->GetRunningTracks().empty());
        layers->CloseLayer(kLayerInventory);
        ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
        EXPECT_EQ(tracks->GetRunningTracks()[0]->GetName(), "amb.stk");
        tracks->StopAllSoundTracks();
    }
}

// A control's cursor comes back as the cursor manager's own description, its tip with a font
// and no text still a tip, and the pointer tokens of the pause and quit screens with them.
TEST_F(UiPersistTest, ACursorATipWithoutTextAndThePointerTokensOfThePauseAndQuitScreensLoad) {
    Panel panel(GRect(200, 100, 400, 200));
    KeepAsCore(&panel);
    ui->GetGlobalLayer()->AddChild(&panel);
    panel.mFill->SetCursorByName("c_zoom");
    CursorSpec* zoom = panel.mFill->GetCursor();
    ASSERT_NE(zoom, nullptr);
    Font* font = mFonts->GetFont(FontMgr::kDefaultFont);
    ASSERT_NE(font, nullptr);
    panel.mBack->GetToolTip()->mFont = font;
    GMouse& mouse = GMouse::Get();
    const std::string file = mDir / "tokens.tq5";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // Paused: the pointer hidden by the pause screen.
        ASSERT_TRUE(layers->OpenLayer(kLayerPause, 0));
        ASSERT_EQ(HideCursor::GetHideCount(), 1);
        Save(file, binary);
        if (!binary) {
            std::ifstream in(file, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            for (const char* name : {"CursorSpec", "ToolTipSpec", "mHideCursor", "c_zoom"})
                EXPECT_NE(text.find(name), std::string::npos) << name;
        }
        // The game goes on: no cursor, no tip, no pause.
        panel.mFill->SetCursor(nullptr);
        panel.mBack->ClearToolTip();
        layers->CloseLayer(kLayerPause);
        ASSERT_EQ(HideCursor::GetHideCount(), 0);
        Load(file);

        EXPECT_EQ(panel.mFill->GetCursor(), zoom);
        ASSERT_NE(panel.mBack->mToolTip, nullptr);
        EXPECT_EQ(panel.mBack->mToolTip->mFont, font);
        EXPECT_EQ(panel.mBack->mToolTip->mText, "");
        EXPECT_TRUE(layers->IsLayerOnTop(kLayerPause));
        EXPECT_EQ(HideCursor::GetHideCount(), 1);
        layers->CloseLayer(kLayerPause);
        EXPECT_EQ(HideCursor::GetHideCount(), 0);
        EXPECT_GT(mouse.GetShowCount(), 0);

        // The quit question forces the pointer on over a hidden one; its token gives the hidden
        // count back when the question goes, after a load as before it.
        mouse.SetShowCount(-1);
        ASSERT_TRUE(layers->OpenLayer(kLayerConfirmQuit, 0));
        ASSERT_GT(mouse.GetShowCount(), 0);
        Save(file, binary);
        layers->CloseLayer(kLayerConfirmQuit);
        ASSERT_EQ(mouse.GetShowCount(), -1);
        Load(file);
        EXPECT_TRUE(layers->IsLayerOnTop(kLayerConfirmQuit));
        EXPECT_GT(mouse.GetShowCount(), 0);
        layers->CloseLayer(kLayerConfirmQuit);
        EXPECT_EQ(mouse.GetShowCount(), -1);
        mouse.SetShowCount(1);
    }
    ui->GetGlobalLayer()->RemoveChild(&panel);
}

// The demo's pause button belongs to the game view, which has no saved form yet: the button
// stays the view's and keeps its place in the global layer.
TEST_F(UiPersistTest, AControlNoSaveCanHoldKeepsItsPlaceAndStillTakesClicks) {
    MakeSprite("b_pause_up", 20, 20, 0x00FFFFFF);
    std::unique_ptr<PauseButton> button = PauseButton::Make(*ui->GetGlobalLayer());
    ASSERT_NE(button, nullptr);
    const std::string file = mDir / "button.tq5";
    Save(file, false);
    Load(file);
    EXPECT_TRUE(ui->GetGlobalLayer()->HasChild(button.get()));
    const GRect r = button->GetRect();
    const GPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ui->OnMouseMove(at);
    ui->OnLButtonDown(at);
    EXPECT_EQ(ui->GetMouseCapture(), button.get());
    EXPECT_EQ(button->mMode, Button::kPressed);
}

} // namespace

// The layer manager's saved form: its sixteen slots by index, then the caption manager. A save
// written before the caption manager was saved named the slots by layer type, and still loads.
TEST_F(UiPersistTest, TheLayerManagerSavesItsSlotsByIndexAndTheCaptionManagerAndReadsTheOlderForm) {
    ASSERT_TRUE(layers->OpenLayer(kLayerInventory, 2));
    CaptionMgr* captions = layers->GetCaptionMgr();
    ASSERT_NE(captions, nullptr);
    const std::string file = mDir / "layers.tq5";
    Save(file, false);
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = text.find("[Class:LayerMgr]");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find("[Class:", at + 1);
    std::string section = text.substr(at, end - at);
    EXPECT_NE(section.find("@ Version = 2"), std::string::npos) << section;
    for (int type = 0; type < kLayerTypeCount; ++type)
        EXPECT_NE(section.find("\n" + std::to_string(type) + " = "), std::string::npos) << type;
    EXPECT_EQ(section.find("\n6 = \"\""), std::string::npos) << "the inventory's slot is saved";
    const std::size_t named = section.find("mCaptionMgr = ");
    ASSERT_NE(named, std::string::npos) << section;
    EXPECT_NE(section.compare(named, 16, "mCaptionMgr = \"\""), 0) << "it names the captions";

    // The older form: version 1, the slots by type name, no caption manager.
    std::string older = section;
    older.replace(older.find("@ Version = 2"), 13, "@ Version = 1");
    for (int type = 0; type < kLayerTypeCount; ++type) {
        const std::string index = "\n" + std::to_string(type) + " = ";
        older.replace(older.find(index), index.size(),
                      "\n" + std::string(LayerTypeName(type)) + " = ");
    }
    const std::size_t line = older.find("mCaptionMgr = ");
    older.erase(line, older.find('\n', line) + 1 - line);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text.substr(0, at) << older << text.substr(end);
    }
    // The game moves on: the inventory closes.
    layers->CloseLayer(kLayerInventory);
    ASSERT_FALSE(layers->IsLayerInStack(kLayerInventory));
    Load(file);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerInventory));
    EXPECT_EQ(layers->GetCaptionMgr(), captions) << "the captions stay the manager's";
    layers->CloseLayer(kLayerInventory);

    // And the current form loads the same.
    ASSERT_TRUE(layers->OpenLayer(kLayerInventory, 2));
    Save(file, false);
    layers->CloseLayer(kLayerInventory);
    Load(file);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerInventory));
    EXPECT_EQ(layers->GetCaptionMgr(), captions);
    layers->CloseLayer(kLayerInventory);
}
