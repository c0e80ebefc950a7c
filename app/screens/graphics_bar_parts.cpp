// The box texts, pop-up lists and strings of the graphics bars.
#include "app/screens/graphics_bar_parts.h"

#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/button.h"
#include "app/ui/text_control.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"

#include <algorithm>

// The line extra is added to the frame's side on both ends. With the bar at 100, a box x of 10, a
// side of 4, an extra of 1 and the button at 200, the text runs from 115 to 195. Without a font
// manager the extra counts as 0.
void SetBoxText(TextControl& text, const std::string& value, const GRect& bar, GPoint boxPos,
                const Button& button, int sideWidth) {
    FontMgr* fonts = GetFontMgr();
    Font* font = fonts != nullptr ? fonts->GetFont(kBoxFont) : nullptr;
    const int s = sideWidth;
    const int e = font != nullptr ? font->GetLineExtra() : 0;
    const GRect& b = button.GetRect();
    const int left = bar.left + boxPos.x + s + e;
    const int bottom = bar.top + boxPos.y;
    // A layout whose box lies right of its button or above it leaves an empty text, not a
    // turned-over rectangle.
    text.SetFont(font);
    text.SetText(value);
    text.SetRect(GRect(left, b.top, std::max(left, b.left - (s + e)), std::max(b.top, bottom)));
    text.SetCentering(true, 1);
}

void ToggleSelectionBox(std::unique_ptr<SelectionDisplayBox>& box, GNotifyTarget& owner,
                        GPoint origin, GSize size, const std::vector<SelectionRow>& rows) {
    // An open list makes this call a plain close, and the rows passed in are ignored.
    if (box != nullptr) {
        box.reset();
        return;
    }
    const GNotification abort(&owner, kSelectionAborted);
    box = std::make_unique<SelectionDisplayBox>(origin, size, &abort);
    // Every row's notification points at the owner, so the owner must close the box before it goes
    // away itself.
    for (const auto& [text, code] : rows)
        box->AddItem(SelectionItem{text, GNotification(&owner, code)});
    box->AddToLayer();
}

// The id is looked up as decimal text, and an empty result counts as missing.
std::string GetStringResource(int id, const char* fallback) {
    std::string text = GetRCBarGame().GetString(std::to_string(id));
    return text.empty() ? std::string(fallback) : text;
}

// Tests for the popper first, so nothing is sent when there is none.
void CloseRCBar() {
    if (RCBarPopper::Exists())
        GNotification(RCBarPopper::Get(), RCBarPopper::kDeleteBar).Send();
}
