/*
 * Lays out a message box once, paints it on an off-screen surface over a saved copy of what the
 * primary shows, and runs its own input loop until a button is chosen. The layout uses coordinates
 * relative to the shown area, so mouse points are converted to it before the hit test. Each turn
 * copies the finished picture to the primary, then drains keys, then mouse messages, then looks
 * for a quit. A change of focus repaints the whole off-screen picture from the saved copy. That
 * copy has to be taken before the first turn, because it is also what puts the screen back at the
 * end.
 */
#include "platform/display/window_message_box.h"

#include "platform/display/bitmap_font.h"
#include "platform/display/dd_codes.h"
#include "platform/display/display_host.h"
#include "platform/display/surface.h"
#include "platform/os/backend.h"
#include "platform/os/codepage.h"
#include "platform/os/dialog.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "platform/os/window_state.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace plat {
namespace {

// The ids and labels run in parallel. Slots past count are zero and null, so loops have to stop at
// count.
struct ButtonSet {
    int count;
    int ids[3];
    const char* labels[3];
};

// The buttons of each box type, in the order they stand.
constexpr ButtonSet kButtonSets[6] = {
    {1, {IDOK}, {"OK"}},
    {2, {IDOK, IDCANCEL}, {"OK", "Cancel"}},
    {3, {IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}},
    {3, {IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}},
    {2, {IDYES, IDNO}, {"Yes", "No"}},
    {2, {IDRETRY, IDCANCEL}, {"Retry", "Cancel"}}};

// A box's colours as the classic system box has them (COLORREF: 0x00BBGGRR).
constexpr std::uint32_t kFace = 0x00C0C0C0, kInk = 0x00000000, kTitle = 0x00800000,
                        kTitleInk = 0x00FFFFFF, kLight = 0x00FFFFFF, kShade = 0x00808080;

// Sizes in pixels; text lines are a font cell and a little air high.
constexpr int kMargin = 10, kTitleHeight = 16, kLineHeight = kFontCellHeight + 3,
              kButtonHeight = 22, kButtonGap = 10, kMinButtonWidth = 70, kMaxColumns = 72;

// Counts one font cell a byte, so the text must already be in the single-byte code page; UTF-8
// would measure too wide.
int TextWidth(const std::string& text) {
    return static_cast<int>(text.size()) * kFontCellWidth;
}

// Always gives at least one line: an empty text gives one empty line, and "a\r\nb" gives "a" and
// "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // On the last line end is npos; the difference is then still past the end of the text, and
        // substr stops there.
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// Rectangles that do not overlap give an inverted or zero-sized result, so callers test IsEmpty
// before using it.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool Holds(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The box laid out in the coordinates of the picture's area.
struct Layout {
    // The title lies one pixel inside the box at the left, top and right, which leaves the box's
    // frame visible around it.
    Rect box, title;
    std::vector<std::string> lines;
    int textTop = 0;
    std::string caption;
    // In the order of the button set: one index serves the rectangle, the id, the label and the
    // focus.
    std::vector<Rect> buttons;
};

// Every button gets the width of the widest, and the row is centred in the box. With two buttons
// at the minimum of 70 the row is 2 * 70 + 10 = 150 wide; a short text then gives a box of 170,
// which in an area of 640 starts at 235, with buttons at 245 and 325.
Layout LayOut(const std::string& text, const std::string& caption, const ButtonSet& set,
              int areaWidth, int areaHeight) {
    Layout l;
    // The four margins are one inside and one outside the box on both sides. The lower bound of 8
    // keeps the wrap width positive in a tiny area.
    const int columns = std::clamp((areaWidth - 4 * kMargin) / kFontCellWidth, 8, kMaxColumns);
    l.lines = SplitLines(WrapMessageText(text, static_cast<std::size_t>(columns)));
    l.caption = caption.substr(0, static_cast<std::size_t>(columns));
    int buttonWidth = kMinButtonWidth;
    for (int i = 0; i < set.count; ++i)
        buttonWidth = std::max(buttonWidth, TextWidth(set.labels[i]) + 2 * kMargin);
    const int buttonsWidth = set.count * buttonWidth + (set.count - 1) * kButtonGap;
    int width = std::max(buttonsWidth, TextWidth(l.caption) + kMargin);
    for (const std::string& line : l.lines)
        width = std::max(width, TextWidth(line));
    width = std::min(width + 2 * kMargin, areaWidth);
    // Lines that would push the buttons off the picture are left out.
    const int fixed = kTitleHeight + 3 * kMargin + kButtonHeight;
    // The fixed part is 16 + 30 + 22 = 68 pixels, its three margins standing below the title,
    // below the text and below the buttons. At least one line is kept even where none would fit.
    const int fit = std::max((areaHeight - fixed) / kLineHeight, 1);
    if (static_cast<int>(l.lines.size()) > fit)
        l.lines.resize(static_cast<std::size_t>(fit));
    const int height = std::min(fixed + static_cast<int>(l.lines.size()) * kLineHeight, areaHeight);
    const int left = (areaWidth - width) / 2, top = (areaHeight - height) / 2;
    l.box = Rect{left, top, left + width, top + height};
    l.title = Rect{left + 1, top + 1, left + width - 1, top + kTitleHeight};
    l.textTop = l.title.bottom + kMargin;
    // Measured up from the bottom edge, so the buttons stay inside a box whose height was cut to
    // the area.
    const int buttonTop = l.box.bottom - kMargin - kButtonHeight;
    int x = left + (width - buttonsWidth) / 2;
    for (int i = 0; i < set.count; ++i, x += buttonWidth + kButtonGap)
        l.buttons.push_back(Rect{x, buttonTop, x + buttonWidth, buttonTop + kButtonHeight});
    return l;
}

// Clips before filling, so a rectangle that hangs over the edge fills its visible part and one
// wholly outside draws nothing.
void Fill(Surface& surface, const Rect& r, std::uint32_t color) {
    BltFx fx;
    fx.fillColor = surface.PixelFromColorRef(color);
    const Rect clipped = Intersect(r, Rect{0, 0, surface.Width(), surface.Height()});
    if (!clipped.IsEmpty())
        surface.Blt(&clipped, nullptr, nullptr, DDBLT_COLORFILL, &fx);
}

// The bottom and right edges are drawn last, so the corners they share with the top and left edges
// take the second colour.
void Frame(Surface& surface, const Rect& r, std::uint32_t topLeft, std::uint32_t bottomRight) {
    Fill(surface, Rect{r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill(surface, Rect{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    Fill(surface, Rect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(surface, Rect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// The box over a copy of the picture under it.
void Draw(Surface& picture, Surface& under, const Layout& l, const ButtonSet& set, int focus) {
    // Starting from the saved picture wipes the previous drawing, including the old focus frame,
    // which lies one pixel outside its button.
    picture.Blt(nullptr, &under, nullptr, 0, nullptr);
    Fill(picture, l.box, kFace);
    Frame(picture, l.box, kLight, kInk);
    Fill(picture, l.title, kTitle);
    picture.DrawText(l.title.left + kMargin / 2, l.title.top + (kTitleHeight - kFontCellHeight) / 2,
                     l.caption, kTitleInk, 0, false, nullptr);
    int y = l.textTop;
    for (const std::string& line : l.lines) {
        picture.DrawText(l.box.left + kMargin, y, line, kInk, 0, false, nullptr);
        y += kLineHeight;
    }
    for (int i = 0; i < set.count; ++i) {
        const Rect& b = l.buttons[static_cast<std::size_t>(i)];
        Frame(picture, b, kLight, kShade);
        // The button that Return takes is framed in black.
        if (i == focus)
            Frame(picture, Rect{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1}, kInk, kInk);
        const std::string label = set.labels[i];
        picture.DrawText(b.left + (b.Width() - TextWidth(label)) / 2,
                         b.top + (b.Height() - kFontCellHeight) / 2, label, kInk, 0, false,
                         nullptr);
    }
}

// Answers -1 when the set has no such button; callers have to handle that before indexing.
int IndexOf(const ButtonSet& set, int id) {
    for (int i = 0; i < set.count; ++i)
        if (set.ids[i] == id)
            return i;
    return -1;
}

} // namespace

int ShowWindowMessageBox(DisplayHost& host, WindowState& owner, const std::string& textUtf8,
                         const std::string& captionUtf8, unsigned type) {
    // These early answers come before the pointer or the picture is touched, so they have nothing
    // to undo.
    Surface* primary = host.ShownPrimary();
    if (primary == nullptr || owner.minimized)
        return 0;
    // A window's primary is the desktop, of which the window shows its client area; a
    // full-screen flip chain is the whole picture.
    const Rect whole{0, 0, primary->Width(), primary->Height()};
    const bool flipped = (primary->GetCaps() & DDSCAPS_FLIP) != 0;
    const Rect area = flipped ? whole : Intersect(owner.clientRect, whole);
    if (area.IsEmpty())
        return 0;
    // The table has six entries; a type above 5 is held to the last one, Retry and Cancel.
    const ButtonSet& set = kButtonSets[std::min(type & MB_TYPEMASK, 5u)];
    const int defaultIndex = std::max(IndexOf(set, DefaultMessageBoxAnswer(type)), 0);
    // Stays -1 for Abort/Retry/Ignore and for Yes/No, which have no Cancel.
    const int cancelIndex = IndexOf(set, set.count == 1 ? IDOK : IDCANCEL);
    // The built-in font has the Latin-1 letters' places only.
    const Layout layout =
        LayOut(Utf8ToAnsi(textUtf8), Utf8ToAnsi(captionUtf8), set, area.Width(), area.Height());

    SurfaceDesc desc;
    desc.width = area.Width();
    desc.height = area.Height();
    desc.hasPixelFormat = true;
    desc.format = primary->Format();
    Surface under(desc, nullptr, nullptr);
    Surface picture(desc, nullptr, nullptr);
    under.Blt(nullptr, primary, &area, 0, nullptr);
    int focus = defaultIndex;
    Draw(picture, under, layout, set, focus);
    // The pointer shows while the box is up, whatever the game does with it.
    const bool pointerShown = IsCursorVisible();
    SetCursorVisible(true);

    // Mouse points are the window's client coordinates; a full-screen picture is scaled to
    // the window.
    const auto toArea = [&](LPARAM l, int& x, int& y) {
        // The macros keep the sign, so a point left of or above the client area stays negative and
        // hits no button by mistake.
        x = GET_X_LPARAM(l);
        y = GET_Y_LPARAM(l);
        if (flipped && owner.clientRect.Width() > 0 && owner.clientRect.Height() > 0) {
            // With a 640-wide picture in a client area 1280 wide, x = 800 becomes 800 * 640 / 1280
            // = 400.
            x = x * area.Width() / owner.clientRect.Width();
            y = y * area.Height() / owner.clientRect.Height();
        } else {
            // The two origins differ when the window hangs off the desktop: with the client's left
            // at -20 the area starts at 0, and client x = 50 becomes 30.
            x -= area.left - owner.clientRect.left;
            y -= area.top - owner.clientRect.top;
        }
    };
    // Zero means no answer yet, which works because no button id is zero. keyDown is the answering
    // key pressed last, and pressed the button the mouse went down on, or -1.
    int answer = 0, keyDown = 0, pressed = -1;
    bool moved = false;
    LPARAM lastMove = 0;
    while (answer == 0) {
        primary->Blt(&area, &picture, nullptr, 0, nullptr);
        MSG msg;
        bool redraw = false;
        // Testing answer first stops the draining as soon as a button is chosen, so input queued
        // after that is left in place.
        while (answer == 0 && PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
            const int key = static_cast<int>(msg.wParam);
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                // Bit 29 of lParam is set while Alt is held. Alt+F4 is stored as Escape and so
                // shares its path below.
                const bool altF4 = key == VK_F4 && (msg.lParam & (1 << 29)) != 0;
                if (key == VK_RETURN || key == VK_SPACE || key == VK_ESCAPE || altF4)
                    keyDown = altF4 ? VK_ESCAPE : key;
                // Both directions wrap: with three buttons, forward from 2 gives 3 % 3 = 0, and
                // back from 0 gives (0 + 3 - 1) % 3 = 2.
                if (key == VK_TAB || key == VK_RIGHT || key == VK_DOWN)
                    focus = (focus + 1) % set.count;
                else if (key == VK_LEFT || key == VK_UP)
                    focus = (focus + set.count - 1) % set.count;
                redraw = true;
            } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
                // Alt is not tested here, since it may be let go before F4.
                const int released = key == VK_F4 ? VK_ESCAPE : key;
                // A release counts only if the box saw that key go down; the zero test keeps a key
                // code of 0 from matching "none pressed".
                if (released != keyDown || keyDown == 0)
                    continue;
                keyDown = 0;
                if (released == VK_ESCAPE) {
                    if (cancelIndex >= 0)
                        answer = set.ids[cancelIndex];
                } else {
                    answer = set.ids[focus];
                }
            }
        }
        while (answer == 0 && PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            // Moves are not acted on; the last one is kept in its original client coordinates to
            // be posted afterwards.
            if (msg.message == WM_MOUSEMOVE) {
                moved = true;
                lastMove = msg.lParam;
                continue;
            }
            int x = 0, y = 0;
            toArea(msg.lParam, x, y);
            int hit = -1;
            for (int i = 0; i < set.count; ++i)
                if (Holds(layout.buttons[static_cast<std::size_t>(i)], x, y))
                    hit = i;
            // The second press of a quick double click arrives as WM_LBUTTONDBLCLK instead of a
            // button-down, so it has to count as a press too.
            if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) {
                pressed = hit;
                if (hit >= 0 && hit != focus) {
                    focus = hit;
                    redraw = true;
                }
            } else if (msg.message == WM_LBUTTONUP) {
                // Press and release must be on the same button; dragging off before letting go
                // cancels the click.
                if (hit >= 0 && hit == pressed)
                    answer = set.ids[hit];
                pressed = -1;
            }
        }
        if (answer != 0)
            break;
        // Looked at without removal, so the quit is still queued for the caller's loop. Input
        // already drained in this turn takes precedence over it.
        if (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
            answer = set.ids[cancelIndex >= 0 ? cancelIndex : defaultIndex];
            break;
        }
        // Goes straight to the next turn, so the new focus shows without the wait below.
        if (redraw) {
            Draw(picture, under, layout, set, focus);
            continue;
        }
        // A replay's clock moves a frame's step for the still picture; a player's wait is on
        // the wall clock, and a picture the window lost is sent again at the next turn.
        if (!PassStillFrame())
            GetBackend().WaitEvents(100);
    }
    // Both ways out of the loop pass here, so the saved picture and the pointer's earlier
    // visibility are restored for every answer.
    primary->Blt(&area, &under, nullptr, 0, nullptr);
    SetCursorVisible(pointerShown);
    if (moved)
        PostMessage(&owner, WM_MOUSEMOVE, 0, lastMove);
    return answer;
}

} // namespace plat
