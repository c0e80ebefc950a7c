// A layer of widgets (a list with its title and scroll bar, both edit boxes, two buttons)
// driven by a recorded input session, frame by frame on the virtual clock, drawn the same as
// the committed picture. To make the picture again after a deliberate change:
//   TQ5_WRITE_WIDGET_GOLDEN=1 build/test/tests/test_app --gtest_filter='WidgetGolden*'
// writes tests/app/golden/widgets.png; look at it before committing it. The second picture, a
// menu with its sub-menus open and a cycler playing, is tests/app/golden/widgets_menu.png.
#include "app/ui/anim_sequence.h"
#include "app/ui/button.h"
#include "app/ui/color_control.h"
#include "app/ui/cycler_control.h"
#include "app/ui/edit_box.h"
#include "app/ui/edit_box_multi.h"
#include "app/ui/hold_button.h"
#include "app/ui/list_box.h"
#include "app/ui/menu.h"
#include "app/ui/scroll_bar.h"
#include "engine/display/screen_sprite.h"
#include "platform/os/input_journal.h"
#include "platform/os/message_queue.h"
#include "tests/app/png_rows.h"
#include "tests/app/ui_widget_fixture.h"
#include "tq5_paths.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

const std::string kSession = std::string(TQ5_SOURCE_DIR) + "/tests/app/widget_session.txt";
const std::string kGolden = std::string(TQ5_SOURCE_DIR) + "/tests/app/golden/widgets.png";
const std::string kMenuGolden = std::string(TQ5_SOURCE_DIR) + "/tests/app/golden/widgets_menu.png";

class WidgetGoldenTest : public WidgetTest {
protected:
    // The input as the engine's window hands it on: presses, releases, clicks (a release
    // without a drag), drags past three pixels, keys and their characters.
    // A press on one of the fields gives it the keys, as a focused field would take them.
    void Replay(const std::vector<plat::InputEvent>& events, std::vector<Control*> fields) {
        int now = 0;
        GPoint press;
        bool down = false, dragging = false;
        for (const plat::InputEvent& e : events) {
            for (; now + 20 <= static_cast<int>(e.time); now += 20)
                TickAndDraw(20);
            const GPoint p(static_cast<int>(e.lParam & 0xFFFF),
                           static_cast<int>((e.lParam >> 16) & 0xFFFF));
            switch (e.message) {
            case plat::WM_MOUSEMOVE:
                ui->OnMouseMove(p);
                if (down && !dragging &&
                    (std::abs(p.x - press.x) > 3 || std::abs(p.y - press.y) > 3)) {
                    dragging = true;
                    ui->RouteDragStart(p, press, kButtonLeft, &EventHandler::OnDragStart);
                }
                if (dragging)
                    ui->RouteMouseMove(p, GPoint(), kButtonLeft, &EventHandler::OnDrag);
                break;
            case plat::WM_LBUTTONDOWN:
                ui->OnLButtonDown(p);
                for (Control* field : fields)
                    if (field->ContainsPoint(p))
                        ui->SetKeyCapture(field);
                press = p;
                down = true;
                break;
            case plat::WM_LBUTTONUP:
                if (dragging)
                    ui->RouteMouseButton(p, 0, &EventHandler::OnDragEnd);
                ui->RouteMouse(p, &EventHandler::OnLButtonUp);
                if (!dragging)
                    ui->RouteMouseButton(p, 0, &EventHandler::OnClick);
                down = dragging = false;
                break;
            case plat::WM_KEYDOWN:
                ui->OnKeyDown(static_cast<int>(e.wParam), 0);
                break;
            case plat::WM_CHAR:
                ui->OnChar(static_cast<int>(e.wParam), 0);
                break;
            default:
                break;
            }
            engine->DeliverNotifications();
            Frame();
        }
        TickAndDraw(20);
    }
    void TickAndDraw(int ms) {
        Tick(ms);
        Frame();
    }

    // The screen as a PNG, written to the golden when asked, else compared with it pixel by
    // pixel.
    void MatchGolden(const std::string& golden) {
        const std::string shot = mDir.Path() + "/shot.png";
        GSurface* screen = FindSpriteGSurface(*engine, Screen());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->SaveImage(shot.c_str(), kImagePng, 0));
        if (std::getenv("TQ5_WRITE_WIDGET_GOLDEN") != nullptr) {
            std::ofstream(golden, std::ios::binary) << ReadFileBytes(shot);
            GTEST_SKIP() << "wrote " << golden;
        }
        int w = 0, h = 0, gw = 0, gh = 0;
        const std::string now = DecodeRows(ReadFileBytes(shot), w, h);
        const std::string want = DecodeRows(ReadFileBytes(golden), gw, gh);
        ASSERT_EQ(gw, w);
        ASSERT_EQ(gh, h);
        int differing = 0;
        for (std::size_t i = 0; i < now.size(); i += 3)
            differing += now.compare(i, 3, want, i, 3) != 0;
        EXPECT_EQ(differing, 0) << "the picture is in " << shot;
    }

    NotifyLog log;
};

TEST_F(WidgetGoldenTest, ARecordedSessionDrawsTheCommittedPicture) {
    ClearScreen(0x303030);
    GetGameUIHooks()->InvalidateRect(GRect(0, 0, mWidth, mHeight));

    ListBox list(GRect(20, 20, 220, 120));
    list.SetTitleBar(&log, true, "Items", 5);
    list.SetBackgroundColor(0x402010);
    list.SetListBoxId(100);
    for (int i = 0; i < 12; ++i)
        list.AddText("item " + std::to_string(i), nullptr,
                     i == 4 ? ListBox::kBold : ListBox::kPlain);
    list.Show(true);
    Place(list);

    SingleLineEditBox single(GRect(20, 160, 220, 174));
    single.SetCaretColor(0x00FFFF);
    single.Show(true);
    Place(single);
    MultiLineEditBox multi(GRect(240, 20, 300, 80));
    multi.SetCaretColor(0x00FFFF);
    multi.Show(true);
    Place(multi);

    Button button;
    const GNotification clicked(&log, 1);
    button.Setup(GPoint(240, 160), MakeSprite("g_up", 40, 20, 0x2080E0),
                 MakeSprite("g_down", 40, 20, 0x104070), MakeSprite("g_hover", 40, 20, 0x40A0FF), 0,
                 nullptr, nullptr, &clicked);
    button.Show(true);
    Place(button);
    HoldButton hold(500, 0);
    const GNotification held(&log, 2);
    hold.Setup(GPoint(300, 160), MakeSprite("h_up", 20, 20, 0x20C040), 0, 0, 0, nullptr, nullptr,
               &held);
    hold.Show(true);
    Place(hold);

    std::vector<plat::InputEvent> events;
    std::string error;
    ASSERT_TRUE(plat::ReadInputJournal(kSession, events, error)) << error;
    Replay(events, {&single, &multi});

    EXPECT_EQ(log.mCodes, (std::vector<int>{103, 1}));
    EXPECT_EQ(list.GetSelectedIndex(), 3);
    EXPECT_GT(list.GetScrollBar()->GetThumbPosition(), 0);
    EXPECT_EQ(single.GetText(), "helo");
    EXPECT_EQ(multi.GetText(), "a\nb");

    MatchGolden(kGolden);
}

// A menu bar whose drop-down and nested sub-menu the pointer has opened, the nested one's
// second item selected under the pointer, beside a cycler looping four frames: the pointer's
// path and the clock give the committed picture. The screen's own colour lies under all.
TEST_F(WidgetGoldenTest, AnOpenSubMenuWithItsSelectionAndAPlayingCyclerDrawTheCommittedPicture) {
    // One colour a font, so the selected and the locked item read apart from the rest.
    WriteColorFont("f_menu", 0xF0F0F0);
    WriteColorFont("f_menusel", 0x40E0FF);
    WriteColorFont("f_menusellock", 0xA0A0A0);
    ColorControl backdrop(GRect(0, 0, mWidth, mHeight), 0x503828, 1.0f);
    backdrop.Show(true);
    Place(backdrop);

    Menu bar(GPoint(20, 20), MenuStyle());
    const int file = bar.AddSubMenu("File");
    bar.AddNotifyItem("Edit", log.GetHandle(), 2);
    bar.AddNotifyItem("View", log.GetHandle(), 3);
    Menu* drop = bar.GetSubMenu(file);
    drop->AddNotifyItem("Open", log.GetHandle(), 10);
    drop->AddNotifyItem("Save", log.GetHandle(), 11);
    drop->AddSeparator();
    const int recent = drop->AddSubMenu("Recent");
    drop->AddNotifyItem("Quit", log.GetHandle(), 12);
    Menu* nested = drop->GetSubMenu(recent);
    nested->AddNotifyItem("one", log.GetHandle(), 20);
    const int two = nested->AddNotifyItem("two", log.GetHandle(), 21);
    nested->AddNotifyItem("three", log.GetHandle(), 22);
    bar.Show(true);
    Place(bar);

    // Four 24 x 24 cels: red, green, blue, white, at 10 frames a second.
    const std::uint32_t strip = MakeSprite("widget_strip", 96, 24, 0);
    constexpr std::uint32_t kCels[4] = {0x2020E0, 0x20C020, 0xE04020, 0xF0F0F0};
    for (int i = 0; i < 4; ++i) {
        const GRect cel(i * 24, 0, i * 24 + 24, 24);
        engine->FillSprite(strip, kCels[i], &cel, 1.0f);
    }
    CyclerControl cycler(GPoint(400, 40), StripSequence("widget_strip", 4, 10),
                         CyclerControl::kForward);
    cycler.Show(true);
    Place(cycler);
    cycler.Loop();

    ClearScreen(0);
    GetGameUIHooks()->InvalidateRect(GRect(0, 0, mWidth, mHeight));
    TickAndDraw(0);
    auto centre = [](const Menu& m, int item) {
        GRect r = m.GetItem(item).mFullRect;
        r.Offset(m.GetRect().left, m.GetRect().top);
        return GPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    GPoint last(2, 2);
    auto moveTo = [&](GPoint p) {
        ui->OnMouseMove(p);
        ui->RouteMouseMove(p, GPoint(p.x - last.x, p.y - last.y), 0, &EventHandler::OnMouseMove);
        last = p;
        TickAndDraw(50);
    };
    moveTo(GPoint(2, 2));
    moveTo(centre(bar, file));
    ASSERT_TRUE(drop->IsVisible());
    moveTo(centre(*drop, recent));
    ASSERT_TRUE(nested->IsVisible());
    moveTo(centre(*nested, two));
    TickAndDraw(50);

    EXPECT_EQ(bar.GetSelection(), file);
    EXPECT_EQ(drop->GetSelection(), recent);
    EXPECT_EQ(nested->GetSelection(), two);
    EXPECT_TRUE(cycler.IsCycling());
    // Steps at its first update, then at 100 and 200 ms.
    EXPECT_EQ(cycler.GetCurrentFrame(), 3) << "250 ms into the loop";
    // The selected item's band is lighter than the rest of its menu.
    GRect band = nested->GetItem(two).mFullRect;
    band.Offset(nested->GetRect().left, nested->GetRect().top);
    EXPECT_NE(Pixel(band.left + 1, band.top + 1), Pixel(band.left + 1, band.bottom + 1));
    MatchGolden(kMenuGolden);
}

} // namespace
