// Menus on a headless screen: the layout of items and separators, sub-menus kept on the screen,
// keys, a recorded pointer session down to a script item, shared sub-menus and saved menus.
#include "app/ui/background_control.h"
#include "app/ui/layer.h"
#include "app/ui/menu.h"
#include "app/world/script/vexil_engine.h"
#include "engine/core/ventrix.h"
#include "engine/script/vexil_program.h"
#include "tests/app/ui_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <cctype>
#include <string>

namespace {

enum : int {
    kEnter = 13,
    kEscape = 27,
    kEnd = 35,
    kHome = 36,
    kLeft = 37,
    kUp = 38,
    kRight = 39,
    kDown = 40
};

class MenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        for (const char* name : {"f_menu", "f_menusel", "f_menusellock"})
            WriteFont(name);
        layer = std::make_unique<Layer>(GetScreenRect());
        layer->Show(true);
        layer->Push(2);
    }
    void TearDown() override {
        bar.reset();
        layer.reset();
        UiTest::TearDown();
    }
    // A bar at the point, in the layer.
    Menu& MakeBar(GPoint at) {
        bar = std::make_unique<Menu>(at, MenuStyle());
        layer->AddChild(bar.get());
        bar->Show(true);
        return *bar;
    }
    void MoveTo(GPoint p) {
        const GPoint delta(p.x - mLast.x, p.y - mLast.y);
        mLast = p;
        ui->OnMouseMove(p);
        ui->RouteMouseMove(p, delta, 0, &EventHandler::OnMouseMove);
    }
    void ClickAt(GPoint p) {
        MoveTo(p);
        ui->OnLButtonDown(p);
        ui->RouteMouseButton(p, 0, &EventHandler::OnClick);
    }
    // A press at the first point held down through the rest and let go at the last, as the
    // game's input turns a held button into a drag's start, moves and end.
    void PressDrag(const std::vector<GPoint>& points) {
        const GPoint press = points.front();
        MoveTo(press);
        ui->OnLButtonDown(press);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const GPoint p = points[i];
            const GPoint delta(p.x - mLast.x, p.y - mLast.y);
            mLast = p;
            ui->OnMouseMove(p);
            if (i == 1)
                ui->RouteDragStart(p, press, 1, &EventHandler::OnDragStart);
            else
                ui->RouteMouseMove(p, delta, 1, &EventHandler::OnDrag);
        }
        ui->RouteMouse(points.back(), &EventHandler::OnLButtonUp);
        ui->RouteMouseButton(points.back(), 0, &EventHandler::OnDragEnd);
    }
    static GPoint Centre(const Menu& m, int item) {
        GRect r = m.GetItem(item).mFullRect;
        r.Offset(m.GetRect().left, m.GetRect().top);
        return GPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The value the next script item run leaves in its program's first variable.
    static std::string NextScript() {
        return "`" + std::string(Menu::kScriptName) +
               "`:" + std::to_string(VexilEngine::GetSnippetCounter());
    }
    int ScriptResult(const std::string& name) {
        VexilEngine& vexil = *app->mVexilEngine;
        const int handle = vexil.FindProgram(name.c_str());
        return handle != -1 ? XVexilToInt(vexil.GetProgram(handle)->mVariables[0]) : -1;
    }

    std::unique_ptr<Layer> layer;
    std::unique_ptr<Menu> bar;
    GPoint mLast;
};

TEST_F(MenuTest, LabelsAroundASeparatorLieTenPixelsApartWithTheLineCentred) {
    Menu& m = MakeBar(GPoint(20, 20));
    m.AddNotifyItem("File", 0, 1);
    m.AddSeparator();
    m.AddNotifyItem("Edit", 0, 2);
    const GRect a = m.GetItem(0).mExactRect, line = m.GetItem(1).mExactRect,
                b = m.GetItem(2).mExactRect;
    EXPECT_EQ(b.left - a.right, 10);
    EXPECT_EQ(line.left - a.right, 4);
    EXPECT_EQ(line.right - line.left, 2);
    // Texts start at the outer borders; the bar is as tall as a line and its borders.
    EXPECT_EQ(a.left, 8);
    EXPECT_EQ(a.top, 6);
    EXPECT_EQ(m.GetRect().bottom - m.GetRect().top, 6 + 6 + 7);
    EXPECT_EQ(m.GetRect().right - m.GetRect().left, b.right + 8);

    // Drawn: the separator's line reaches across the bar in its colour.
    ClearScreen(0xFFFFFF);
    Frame();
    const int x = m.GetRect().left + line.left;
    EXPECT_EQ(Pixel(x, m.GetRect().top + 5), To565(0));
    EXPECT_EQ(Pixel(x - 1, m.GetRect().top + 5), To565(0x7B6A59));

    // The selected item's highlight blends its colour over the backdrop, beyond its text.
    m.Select(2, false);
    Frame();
    const GRect full = m.GetItem(2).mFullRect;
    const std::uint32_t lit =
        Color(Pixel(m.GetRect().left + full.left, m.GetRect().top + full.top));
    EXPECT_NE(lit, Color(To565(0x7B6A59)));
    EXPECT_NEAR(static_cast<int>(lit & 0xFF), 0x59 + (0x9E - 0x59) * 4 / 10, 8);
}

TEST_F(MenuTest, ASubMenuThatWouldLeaveTheScreenOpensOnTheLeftOverlappingTwoPixels) {
    Menu& m = MakeBar(GPoint(560, 10));
    const int file = m.AddSubMenu("File");
    Menu* drop = m.GetSubMenu(file);
    const int more = drop->AddSubMenu("More things");
    drop->GetSubMenu(more)->AddNotifyItem("A rather long label", 0, 1);
    m.Select(file, true);
    ASSERT_TRUE(drop->IsVisible());
    EXPECT_LE(drop->GetRect().right, 640 - 5);
    drop->Select(more, true);
    Menu* sub = drop->GetSubMenu(more);
    ASSERT_TRUE(sub->IsVisible());
    EXPECT_EQ(sub->GetRect().right, drop->GetRect().left + 2);
}

TEST_F(MenuTest, ArrowKeysInADropDownSkipSeparatorsAndWrap) {
    Menu& m = MakeBar(GPoint(10, 10));
    const int file = m.AddSubMenu("File");
    Menu* drop = m.GetSubMenu(file);
    drop->AddNotifyItem("One", 0, 1);
    drop->AddSeparator();
    drop->AddNotifyItem("Two", 0, 2);
    drop->AddNotifyItem("Three", 0, 3);
    drop->AddSeparator();
    m.Select(file, false);
    ui->OnKeyDown(kDown, 0); // across the bar: opens with the first item
    ASSERT_TRUE(drop->IsVisible());
    struct Step {
        int key;
        int selection;
    };
    const Step steps[] = {{kDown, 2}, {kDown, 3}, {kDown, 0}, {kUp, 3},   {kUp, 2},
                          {kUp, 0},   {kEnd, 3},  {kHome, 0}, {kRight, 0}};
    for (const Step& s : steps) {
        ui->OnKeyDown(s.key, 0);
        EXPECT_EQ(drop->GetSelection(), s.selection) << "key " << s.key;
    }
    ui->OnKeyDown(kEscape, 0);
    EXPECT_FALSE(drop->IsVisible());
    EXPECT_EQ(m.GetSelection(), file);
    // A bar without a selection leaves the arrows to others.
    m.Select(-1, false);
    EXPECT_FALSE(m.OnKeyDown(kRight, 0));
}

// A bar beside an edit box on one screen: with nothing selected, Enter and Escape reach the
// controls beside the bar; with an item selected, Enter runs it.
TEST_F(MenuTest, ABarWithoutASelectionLeavesEnterAndEscapeToOthers) {
    NotifyLog log;
    Menu& m = MakeBar(GPoint(10, 10));
    const int item = m.AddNotifyItem("Go", log.GetHandle(), 7);
    for (int key : {kEnter, kEscape})
        EXPECT_FALSE(m.OnKeyDown(key, 0)) << "key " << key;
    engine->DeliverNotifications();
    EXPECT_TRUE(log.mCodes.empty());
    m.Select(item, false);
    EXPECT_TRUE(m.OnKeyDown(kEnter, 0));
    engine->DeliverNotifications();
    EXPECT_EQ(log.mCodes, std::vector<int>{7});
}

TEST_F(MenuTest, ARecordedSessionRunsAScriptItemAndClosesTheChain) {
    NotifyLog log;
    Menu& m = MakeBar(GPoint(10, 10));
    const int file = m.AddSubMenu("File");
    m.AddNotifyItem("Help", log.GetHandle(), 9);
    Menu* drop = m.GetSubMenu(file);
    drop->AddNotifyItem("Open", log.GetHandle(), 1);
    const int more = drop->AddSubMenu("More");
    Menu* sub = drop->GetSubMenu(more);
    const int run = sub->AddScriptItem("Run", "#symbols{int v$;}code{export m$(){v$=42;}}");

    MoveTo(GPoint(2, 2));
    MoveTo(Centre(m, file));
    ASSERT_TRUE(drop->IsVisible());
    EXPECT_EQ(m.GetSelection(), file);
    MoveTo(Centre(*drop, more));
    ASSERT_TRUE(sub->IsVisible());
    MoveTo(Centre(*sub, run));
    EXPECT_EQ(sub->GetSelection(), run);
    const std::string script = NextScript();
    ClickAt(Centre(*sub, run));
    EXPECT_EQ(ScriptResult(script), 42);
    EXPECT_FALSE(sub->IsVisible());
    EXPECT_FALSE(drop->IsVisible());
    EXPECT_EQ(m.GetSelection(), -1);

    // A notification item posts to its target; a press outside an open drop-down closes it.
    ClickAt(Centre(m, 1));
    engine->DeliverNotifications();
    EXPECT_EQ(log.mCodes, std::vector<int>{9});
    MoveTo(Centre(m, file));
    ASSERT_TRUE(drop->IsVisible());
    ClickAt(GPoint(400, 400));
    EXPECT_FALSE(drop->IsVisible());
    EXPECT_EQ(m.GetSelection(), -1);
}

// A press on a bar's item held and dragged down its drop-down chooses the item let go on: with
// the pointer come from outside the bar, and with the item still selected after Escape closed
// its drop-down (pointing at it again must open it again).
TEST_F(MenuTest, APressDragDownADropDownChoosesTheItemLetGoOn) {
    struct Case {
        const char* name;
        bool escapedFirst;
    };
    for (const Case& c : {Case{"from outside", false}, Case{"after Escape", true}}) {
        SCOPED_TRACE(c.name);
        NotifyLog log;
        Menu& m = MakeBar(GPoint(24, 200));
        const int lamp = m.AddSubMenu("Lamp");
        Menu* drop = m.GetSubMenu(lamp);
        drop->AddNotifyItem("Light the lamp", log.GetHandle(), 1);
        drop->AddNotifyItem("Put it out", log.GetHandle(), 2);
        // Where the drop-down's items lie once it opens.
        m.Select(lamp, true);
        const GPoint onLamp = Centre(m, lamp), first = Centre(*drop, 0), second = Centre(*drop, 1);
        m.Close(true, false);
        ASSERT_FALSE(drop->IsVisible());
        MoveTo(GPoint(400, 400));
        if (c.escapedFirst) {
            MoveTo(onLamp);
            ASSERT_TRUE(drop->IsVisible());
            ui->OnKeyDown(kEscape, 0);
            ASSERT_FALSE(drop->IsVisible());
            ASSERT_EQ(m.GetSelection(), lamp);
        }
        // Down the bar's item, through the drop-down's first item, let go on its second.
        PressDrag({onLamp, GPoint(onLamp.x, onLamp.y + 6), first, second});
        engine->DeliverNotifications();
        EXPECT_EQ(log.mCodes, std::vector<int>{2});
        EXPECT_FALSE(drop->IsVisible());
        EXPECT_EQ(m.GetSelection(), -1);

        // A click on the item opens the drop-down and leaves it open for the next click.
        ClickAt(onLamp);
        EXPECT_TRUE(drop->IsVisible());
        ClickAt(first);
        engine->DeliverNotifications();
        EXPECT_EQ(log.mCodes, (std::vector<int>{2, 1}));
        EXPECT_FALSE(drop->IsVisible());
        bar.reset();
    }
}

// The drop-down held the pointer, so the bar never saw it leave: after a command closed the
// drop-down, the pointer back on the bar's item, on the very point it left from, opens it again.
TEST_F(MenuTest, ThePointerBackOnABarItemAfterACommandOpensItsDropDownAgain) {
    NotifyLog log;
    Menu& m = MakeBar(GPoint(24, 200));
    const int lamp = m.AddSubMenu("Lamp");
    Menu* drop = m.GetSubMenu(lamp);
    drop->AddNotifyItem("Light the lamp", log.GetHandle(), 1);
    MoveTo(GPoint(400, 400));
    const GPoint onLamp = Centre(m, lamp);
    MoveTo(onLamp);
    ASSERT_TRUE(drop->IsVisible());
    ClickAt(Centre(*drop, 0));
    ASSERT_FALSE(drop->IsVisible());
    MoveTo(GPoint(400, 400));
    MoveTo(onLamp);
    EXPECT_TRUE(drop->IsVisible());
    EXPECT_EQ(m.GetSelection(), lamp);
}

TEST_F(MenuTest, RemovingTheLastHolderOfASharedSubMenuDeletesIt) {
    Menu& m = MakeBar(GPoint(10, 10));
    const int a = m.AddSubMenu("A");
    Menu* shared = m.GetSubMenu(a);
    shared->AddNotifyItem("x", 0, 1);
    const int b = m.AttachSubMenu("B", shared);
    EXPECT_EQ(shared->mRefCount, 2);
    m.RemoveItem(a);
    ASSERT_NE(Menu::sRuntimeClass.FindInstance(shared), nullptr);
    EXPECT_EQ(shared->mRefCount, 1);
    m.RemoveItem(b - 1);
    EXPECT_EQ(Menu::sRuntimeClass.FindInstance(shared), nullptr);
    EXPECT_EQ(m.GetItemCount(), 0);
}

TEST_F(MenuTest, ACopyHasItsOwnSubMenus) {
    Menu& m = MakeBar(GPoint(10, 10));
    const int a = m.AddSubMenu("A");
    m.GetSubMenu(a)->AddNotifyItem("x", 0, 1);
    auto copy = std::make_unique<Menu>(m);
    ASSERT_NE(copy->GetSubMenu(a), nullptr);
    EXPECT_NE(copy->GetSubMenu(a), m.GetSubMenu(a));
    EXPECT_EQ(copy->GetSubMenu(a)->GetPopupParent(), copy.get());
    EXPECT_EQ(copy->GetSubMenu(a)->GetItemCount(), 1);
}

TEST_F(MenuTest, ASavedMenuComesBackWithItsItemsAndACheckedSelection) {
    NotifyLog log;
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        MenuStyle style;
        style.mOrient = 1;
        style.mSelectedColor = 0x123456;
        Menu m(GPoint(30, 40), style, nullptr, true);
        m.AddNotifyItem("Open", log.GetHandle(), 3);
        m.AddSeparator();
        m.AddScriptItem("Run", "v$=1;");
        m.Recalc();
        // The pointer over "Run" selects it, as the player picks an item.
        layer->AddChild(&m);
        m.Show(true);
        MoveTo(Centre(m, 2));
        ASSERT_EQ(m.GetSelection(), 2);
        const std::string data =
            PersistWrite(text, "Menu", [&](GPersistState& s) { Menu::PersistMembers(&m, s, 1); });
        Menu back(BroadcastTarget::LoadPath{});
        PersistRead(data, text, "Menu",
                    [&](GPersistState& s) { Menu::PersistMembers(&back, s, 1); });
        ASSERT_EQ(back.GetItemCount(), 3);
        EXPECT_EQ(back.mSpec.mOrient, 1u);
        EXPECT_EQ(back.mSpec.mSelectedColor, 0x123456u);
        EXPECT_EQ(back.mSpec.mNormalFont, m.mSpec.mNormalFont);
        EXPECT_EQ(back.GetItem(0).mNotify, m.GetItem(0).mNotify);
        EXPECT_EQ(back.GetItem(1).mType, MenuItem::kSeparator);
        EXPECT_EQ(back.GetItem(2).mVexil, "v$=1;");
        EXPECT_EQ(back.GetItem(2).mFullRect, m.GetItem(2).mFullRect);
        EXPECT_EQ(back.GetSelection(), 2);
        EXPECT_TRUE(back.mIsPopup);
        ASSERT_NE(back.mBackdrop, nullptr);
        EXPECT_TRUE(back.HasChild(back.mBackdrop));
        EXPECT_EQ(back.mBackdrop->mBorderColor, 0x7B6A59u);

        layer->RemoveChild(&m);
        if (!text)
            continue;
        // A damaged save whose selection names no item, or a separator: it is dropped.
        std::size_t key = data.find("mSelection");
        while (key != std::string::npos && std::isalpha(static_cast<unsigned char>(data[key + 10])))
            key = data.find("mSelection", key + 10); // not "mSelectionBorders"
        ASSERT_NE(key, std::string::npos) << data;
        const std::size_t value = data.find_first_of("-0123456789", key + 10);
        const std::size_t end = data.find_first_not_of("-0123456789", value);
        ASSERT_EQ(data.substr(value, end - value), "2") << data;
        for (int bad : {1, 3, -7}) {
            std::string odd = data;
            odd.replace(value, end - value, std::to_string(bad));
            Menu loaded(BroadcastTarget::LoadPath{});
            PersistRead(odd, text, "Menu",
                        [&](GPersistState& s) { Menu::PersistMembers(&loaded, s, 1); });
            EXPECT_EQ(loaded.GetSelection(), -1) << bad;
        }
    }
}

} // namespace
