// A layer of widgets (a list with its title and scroll bar, both edit boxes, two buttons)
// driven by a recorded input session, frame by frame on the virtual clock, drawn the same as
// the committed picture. To make the picture again after a deliberate change:
//   TQ5_WRITE_WIDGET_GOLDEN=1 build/test/tests/test_app --gtest_filter='WidgetGolden*'
// writes tests/app/golden/widgets.png; look at it before committing it.
#include "app/ui/button.h"
#include "app/ui/edit_box.h"
#include "app/ui/edit_box_multi.h"
#include "app/ui/hold_button.h"
#include "app/ui/list_box.h"
#include "app/ui/scroll_bar.h"
#include "engine/display/screen_sprite.h"
#include "platform/os/input_journal.h"
#include "platform/os/message_queue.h"
#include "tests/app/png_rows.h"
#include "tests/app/ui_widget_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

const std::string kSession = std::string(TQ5_SOURCE_DIR) + "/tests/app/widget_session.txt";
const std::string kGolden = std::string(TQ5_SOURCE_DIR) + "/tests/app/golden/widgets.png";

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

    const std::string shot = mDir.Path() + "/widgets.png";
    GSurface* screen = FindSpriteGSurface(*engine, Screen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->SaveImage(shot.c_str(), kImagePng, 0));
    if (std::getenv("TQ5_WRITE_WIDGET_GOLDEN") != nullptr) {
        std::ofstream(kGolden, std::ios::binary) << ReadFileBytes(shot);
        GTEST_SKIP() << "wrote " << kGolden;
    }
    int w = 0, h = 0, gw = 0, gh = 0;
    const std::string now = DecodeRows(ReadFileBytes(shot), w, h);
    const std::string golden = DecodeRows(ReadFileBytes(kGolden), gw, gh);
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int differing = 0;
    for (std::size_t i = 0; i < now.size(); i += 3)
        differing += now.compare(i, 3, golden, i, 3) != 0;
    EXPECT_EQ(differing, 0) << "the picture is in " << shot;
}

} // namespace
