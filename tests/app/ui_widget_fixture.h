#pragma once
// The widget tests' interface: the stock-control screen with the pictures the widgets name
// (scroll arrows, close button) made in memory, the list fonts written with 4 x 7 glyphs, and
// input helpers that go through the interface manager as the engine's input does.
#include "engine/core/event_handler.h"
#include "engine/core/ui_message.h"
#include "tests/app/ui_fixture.h"

class WidgetTest : public UiTest {
protected:
    static constexpr std::uint32_t kArrowColor = 0x00C0C0;
    static constexpr std::uint32_t kCloseColor = 0x0000C0;

    void SetUp() override {
        UiTest::SetUp();
        // The list fonts are 14 high, the caption font 7.
        for (const char* font : {"ruv_text_14", "ruv_text_14_grn", "ruv_text_14_ul", "ruv_text_18"})
            WriteFont(font, kChars, 14);
        WriteFont("f_caption_default");
        MakeSprite("s_slider_uparrow", 6, 6, kArrowColor);
        MakeSprite("s_slider_dwnarrow", 6, 6, kArrowColor);
        MakeSprite("closewin_up", 12, 12, kCloseColor);
        MakeSprite("closewin_down", 12, 12, kCloseColor);
        MakeSprite("closewin_hover", 12, 12, kCloseColor);
    }
    void TearDown() override {
        ui->GetGlobalLayer()->GetChildren().ForEach(
            [&](Control* c) { ui->GetGlobalLayer()->RemoveChild(c); });
        UiTest::TearDown();
    }

    void Place(Control& control) { ui->GetGlobalLayer()->AddChild(&control); }
    void Move(int x, int y) { ui->OnMouseMove(GPoint(x, y)); }
    void Press(int x, int y) { ui->OnLButtonDown(GPoint(x, y)); }
    void Release(int x, int y) {
        ui->RouteMouse(GPoint(x, y), &EventHandler::OnLButtonUp);
        engine->DeliverNotifications();
    }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
        ui->RouteMouseButton(GPoint(x, y), 0, &EventHandler::OnClick);
        engine->DeliverNotifications();
    }
    // A drag as the engine reports it: the start, the moves, the end.
    void Drag(GPoint from, GPoint to) {
        Press(from.x, from.y);
        ui->RouteDragStart(from, from, kButtonLeft, &EventHandler::OnDragStart);
        ui->RouteMouseMove(to, GPoint(to.x - from.x, to.y - from.y), kButtonLeft,
                           &EventHandler::OnDrag);
        mDragEnd = to;
    }
    void EndDrag() {
        ui->RouteMouseButton(mDragEnd, 0, &EventHandler::OnDragEnd);
        Release(mDragEnd.x, mDragEnd.y);
    }
    void Key(int key, int flags = 0) {
        ui->OnKeyDown(key, flags);
        engine->DeliverNotifications();
    }
    // Every screen pixel of the rectangle that shows the colour.
    int CountColor(const GRect& r, std::uint32_t bgr) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Pixel(x, y) == To565(bgr);
        return n;
    }

    GPoint mDragEnd;
};
