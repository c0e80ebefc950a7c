// The study's desk played from its journal: the clue list with its title bar scrolled and a clue
// chosen, a note written and mended in the desk's edit box, the lamp lit from the desk's menu,
// the desk's film played and stopped on its screen, the list's thumb dragged back, the lamp put
// out from the menu, the list closed by its title bar's close box, the lamp lit and put out by
// pressing and dragging down its menu, a quick save with the film playing and its load after
// the note and the lamp changed, the note's Home, End and Delete keys, the lamp's drop-down
// closed by Escape, a drag let go on the menu's title, a middle click there taken for Escape and
// a right click there that opens the drop-down again under the bar it pops, and the door back to
// the hall.
#include "tests/app/playthrough_run.h"

#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/edit_box_multi.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/list_box.h"
#include "app/ui/menu.h"
#include "app/ui/movie_control.h"
#include "app/ui/scroll_bar.h"
#include "app/ui/title_bar.h"
#include "app/world/stage/inset.h"
#include "engine/display/movie.h"
#include "engine/savegame/save_game.h"
#include "tests/app/png_rows.h"

#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_popper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace {

using Check = std::function<::testing::AssertionResult(Playthrough&)>;

InsetWidgets* DeskWidgets() {
    Inset* inset = GetCurrentInset();
    return inset != nullptr ? inset->GetWidgets() : nullptr;
}

::testing::AssertionResult PlateShows(const char* name, bool shown) {
    Inset* inset = GetCurrentInset();
    Plate* plate = inset != nullptr ? inset->FindPlate(name) : nullptr;
    if (plate == nullptr)
        return ::testing::AssertionFailure() << "no plate " << name << " on the desk";
    if (plate->IsVisible() != shown)
        return ::testing::AssertionFailure()
               << "the plate " << name << " is " << (shown ? "hidden" : "shown");
    return ::testing::AssertionSuccess();
}

// How many pixels of the film's screen (or of `part` of the screen) show the film's pale blue
// cells: none while the screen is dark, many once a frame of the film is drawn there.
// The frame is taken into `shot`, a file beside the game.
int FilmPixels(Playthrough& play, const MovieControl& film, const std::string& shot,
               const GRect* part = nullptr) {
    if (!play.SaveScreen(shot))
        return -1;
    int width = 0, height = 0;
    const std::string rows = DecodeRows(ReadFileBytes(shot), width, height);
    std::filesystem::remove(shot);
    const GRect r = part != nullptr ? *part : film.GetRect();
    int count = 0;
    for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(rows.data()) +
                            (static_cast<std::size_t>(y) * width + x) * 3;
            // B, G, R: bright and blue above red.
            count += p[0] > 0xC0 && p[0] > p[2] + 0x20;
        }
    return count;
}

// The desk's film plays over the whole of its screen: the movie is drawn in the screen's
// rectangle, and each quarter of the screen shows the film's cells.
::testing::AssertionResult FilmPlaysOverItsScreen(Playthrough& play, const std::string& shot) {
    InsetWidgets* desk = DeskWidgets();
    MovieControl* film = desk != nullptr ? desk->FindFilm(0) : nullptr;
    if (film == nullptr || !film->IsPlaying() || FilmPixels(play, *film, shot) <= 0)
        return ::testing::AssertionFailure() << "no film plays on the desk's screen";
    const GRect screen = film->GetRect();
    const GRect drawn = film->GetMovie()->GetRect();
    if (drawn != screen)
        return ::testing::AssertionFailure()
               << "the film is drawn in (" << drawn.left << ", " << drawn.top << ", " << drawn.right
               << ", " << drawn.bottom << "), its screen is (" << screen.left << ", " << screen.top
               << ", " << screen.right << ", " << screen.bottom << ")";
    const int midX = (screen.left + screen.right) / 2;
    const int midY = (screen.top + screen.bottom) / 2;
    const GRect quarters[] = {GRect(screen.left, screen.top, midX, midY),
                              GRect(midX, screen.top, screen.right, midY),
                              GRect(screen.left, midY, midX, screen.bottom),
                              GRect(midX, midY, screen.right, screen.bottom)};
    for (const GRect& quarter : quarters)
        if (FilmPixels(play, *film, shot, &quarter) <= 0)
            return ::testing::AssertionFailure()
                   << "the quarter of the film's screen from (" << quarter.left << ", "
                   << quarter.top << ") shows none of the film";
    return ::testing::AssertionSuccess();
}

// The desk's own picture under its widgets, at spots none of them covers: the brass of the
// lamp's base, the note's green paper below its writing and the boards between the lamp and the
// film's screen (the desk's colours, as a 16-bit screen shows them).
::testing::AssertionResult DeskPictureShows(Playthrough& play, const std::string& shot) {
    struct Spot {
        GPoint at;
        const char* what;
        std::uint32_t rgb;
    };
    const Spot spots[] = {{GPoint(150, 330), "the lamp's brass base", 0x8A6A2A},
                          {GPoint(600, 190), "the note's paper", 0x3A4A3A},
                          {GPoint(260, 300), "the desk's boards", 0x362517}};
    if (!play.SaveScreen(shot))
        return ::testing::AssertionFailure() << "no frame to take";
    int width = 0, height = 0;
    const std::string rows = DecodeRows(ReadFileBytes(shot), width, height);
    std::filesystem::remove(shot);
    for (const Spot& spot : spots) {
        if (spot.at.x >= width || spot.at.y >= height)
            return ::testing::AssertionFailure() << "the frame is " << width << " x " << height;
        const auto* p = reinterpret_cast<const unsigned char*>(rows.data()) +
                        (static_cast<std::size_t>(spot.at.y) * width + spot.at.x) * 3;
        const int want[3] = {static_cast<int>(spot.rgb & 0xFF),
                             static_cast<int>((spot.rgb >> 8) & 0xFF),
                             static_cast<int>(spot.rgb >> 16)};
        for (int c = 0; c < 3; ++c)
            if (std::abs(p[c] - want[c]) > 16)
                return ::testing::AssertionFailure()
                       << spot.what << " at (" << spot.at.x << ", " << spot.at.y
                       << ") shows B, G, R " << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]);
    }
    return ::testing::AssertionSuccess();
}

// The clue list as a player sees it: its dark box below its entries, and the pictures of its
// frame (the title bar's close box, the scroll bar's two arrows), each with light pixels.
::testing::AssertionResult ClueListShows(Playthrough& play, const std::string& shot) {
    InsetWidgets* desk = DeskWidgets();
    ListBox* clues = desk != nullptr ? desk->FindList("Clues") : nullptr;
    if (clues == nullptr || !clues->IsVisible() || clues->mTitleBar == nullptr)
        return ::testing::AssertionFailure() << "the clue list is not shown with its title bar";
    if (!play.SaveScreen(shot))
        return ::testing::AssertionFailure() << "no frame to take";
    int width = 0, height = 0;
    const std::string rows = DecodeRows(ReadFileBytes(shot), width, height);
    std::filesystem::remove(shot);
    const auto pixel = [&](int x, int y) {
        return reinterpret_cast<const unsigned char*>(rows.data()) +
               (static_cast<std::size_t>(y) * width + x) * 3;
    };
    const GRect list = clues->GetRect();
    if (list.right > width || list.bottom > height)
        return ::testing::AssertionFailure() << "the frame is " << width << " x " << height;
    // The box's colour (R 0x30, G 0x28, B 0x20) under the list's last rows, left of its bar.
    const unsigned char* box = pixel(list.right - 40, list.bottom - 8);
    const int want[3] = {0x20, 0x28, 0x30};
    for (int c = 0; c < 3; ++c)
        if (std::abs(box[c] - want[c]) > 16)
            return ::testing::AssertionFailure()
                   << "the list's box at (" << list.right - 40 << ", " << list.bottom - 8
                   << ") shows B, G, R " << int(box[0]) << ", " << int(box[1]) << ", "
                   << int(box[2]);
    const std::pair<const char*, const Control*> pictures[] = {
        {"the close box", &clues->mTitleBar->mCloseButton},
        {"the upper arrow", &clues->GetScrollBar()->mUpArrow},
        {"the lower arrow", &clues->GetScrollBar()->mDownArrow}};
    for (const auto& [what, control] : pictures) {
        const GRect r = control->GetRect();
        int light = 0;
        for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x)
                light += pixel(x, y)[0] >= 0xA0 && pixel(x, y)[1] >= 0xA0 && pixel(x, y)[2] >= 0xA0;
        if (light == 0)
            return ::testing::AssertionFailure()
                   << what << " in (" << r.left << ", " << r.top << ", " << r.right << ", "
                   << r.bottom << ") is not drawn";
    }
    return ::testing::AssertionSuccess();
}

// The screen's pixels (B, G, R) just inside the corners of the lamp's plate, where its glow
// does not reach: the desk beneath, whether the lamp is lit or not.
std::string LampCorners(Playthrough& play, const std::string& shot) {
    Inset* inset = GetCurrentInset();
    Plate* lamp = inset != nullptr ? inset->FindPlate("desk_lamp") : nullptr;
    if (lamp == nullptr || !play.SaveScreen(shot))
        return {};
    int width = 0, height = 0;
    const std::string rows = DecodeRows(ReadFileBytes(shot), width, height);
    std::filesystem::remove(shot);
    const GRect r = lamp->GetRect();
    std::string corners;
    for (const GPoint p : {GPoint(r.left + 3, r.top + 3), GPoint(r.right - 4, r.top + 3),
                           GPoint(r.left + 3, r.bottom - 4), GPoint(r.right - 4, r.bottom - 4)}) {
        if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
            return {};
        corners += rows.substr((static_cast<std::size_t>(p.y) * width + p.x) * 3, 3);
    }
    return corners;
}

// One program start: a new game, up to the hall and through its first door into the study,
// where the desk opens; then each widget used as a player uses it, and the door back.
TEST(JournalWidgets, TheWidgetsJournalUsesTheDesksListNoteMenuAndFilm) {
    TempDir game;
    const std::vector<std::string> held = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};
    const auto at = [&](std::uint32_t ms, bool mud, bool lamp, int layer = kLayerInset,
                        const char* place = "wid") {
        return PlayCheckpoint{
            ms, layer, place, "212p", held, {{"DeskMudNoted", mud}, {"DeskLampLit", lamp}}, 0};
    };
    const auto fail = [] { return ::testing::AssertionFailure(); };
    int filmAtStop = 0;
    // How far the held arrow ran the list down: the save keeps it.
    int listRunDown = 0;
    // The note as written and mended.
    const std::string kKept = "Wren's notes:\nMud on the step\nThe lamp";
    // The lamp's menu ran its command: the drop-down closed behind it, the lamp as the command
    // left it.
    const auto lampAfterMenu = [&](bool lit) -> Check {
        return [&, lit](Playthrough&) {
            if (DeskWidgets()->FindMenu("Lamp")->GetSubMenu(0)->IsVisible())
                return fail() << "the lamp's drop-down stays open";
            return PlateShows("desk_lamp", lit);
        };
    };
    // The lamp's drop-down open or closed, the lamp still lit.
    const auto lampDropDown = [&](bool open) -> Check {
        return [&, open](Playthrough&) {
            if (DeskWidgets()->FindMenu("Lamp")->GetSubMenu(0)->IsVisible() != open)
                return fail() << "the lamp's drop-down is " << (open ? "closed" : "open");
            return PlateShows("desk_lamp", true);
        };
    };
    const auto filmPlays = [&](const char* problem) -> Check {
        return [&, problem](Playthrough& play) {
            return FilmPlaysOverItsScreen(play, game / "film.png") << ": " << problem;
        };
    };
    // The desk round the lamp's glow before the lamp is lit.
    std::string deskRoundTheLamp;
    // What a player sees at each checkpoint beyond the story's state.
    const std::map<std::uint32_t, Check> more = {
        {32500,
         [&](Playthrough& play) {
             InsetWidgets* desk = DeskWidgets();
             if (desk == nullptr || desk->FindList("Clues") == nullptr ||
                 desk->FindNote(0) == nullptr || desk->FindMenu("Lamp") == nullptr ||
                 desk->FindFilm(0) == nullptr)
                 return fail() << "the desk lacks a widget";
             if (FilmPixels(play, *desk->FindFilm(0), game / "film.png") != 0)
                 return fail() << "the film's screen shows the film before it plays";
             return PlateShows("desk_mud", false);
         }},
        // A page down in the list, then the mud on the step chosen: its picture on the desk.
        {33300,
         [&](Playthrough&) {
             if (DeskWidgets()->FindList("Clues")->GetScrollBar()->GetThumbPosition() == 0)
                 return fail() << "the clue list did not scroll";
             return ::testing::AssertionSuccess();
         }},
        {34000,
         [&](Playthrough&) {
             ListBox* clues = DeskWidgets()->FindList("Clues");
             if (clues->GetSelectedIndex() != 6)
                 return fail() << "the list's selection is " << clues->GetSelectedIndex();
             return PlateShows("desk_mud", true);
         }},
        // The note as written, mended and kept: three lines, the caret at its end.
        {38200,
         [&](Playthrough& play) {
             const MultiLineEditBox* note = DeskWidgets()->FindNote(0);
             const std::string& kept = kKept;
             if (note->GetText() != kept || note->GetCaretPos() != static_cast<int>(kept.size()))
                 return fail() << "the note reads \"" << note->GetText() << "\", caret at "
                               << note->GetCaretPos();
             deskRoundTheLamp = LampCorners(play, game / "lamp.png");
             return ::testing::AssertionSuccess();
         }},
        // The lamp's menu lit the lamp, and its drop-down closed behind the command; the glow
        // lies on the desk, which shows round it as it did before.
        {39500,
         [&](Playthrough& play) {
             if (auto lit = lampAfterMenu(true)(play); !lit)
                 return lit;
             if (deskRoundTheLamp.empty() ||
                 LampCorners(play, game / "lamp.png") != deskRoundTheLamp)
                 return fail() << "the lit lamp covers the desk round its glow";
             return ::testing::AssertionSuccess();
         }},
        // The film plays on the desk's screen...
        {40500, filmPlays("the film is not playing on its screen")},
        // ...and, stopped, keeps the frame it stopped on.
        {41300,
         [&](Playthrough& play) {
             MovieControl* film = DeskWidgets()->FindFilm(0);
             filmAtStop = FilmPixels(play, *film, game / "film.png");
             if (film->IsPlaying() || film->GetMovie() == nullptr || filmAtStop <= 0)
                 return fail() << "the stopped film left no frame";
             return ::testing::AssertionSuccess();
         }},
        {42100,
         [&](Playthrough& play) {
             MovieControl* film = DeskWidgets()->FindFilm(0);
             const int now = FilmPixels(play, *film, game / "film.png");
             if (film->IsPlaying() || now != filmAtStop)
                 return fail() << "the stopped film moved on: " << now << " pale pixels, "
                               << filmAtStop << " when it stopped";
             return ::testing::AssertionSuccess();
         }},
        // The thumb dragged back up: the list shows its first clues again.
        {43300,
         [&](Playthrough&) {
             if (DeskWidgets()->FindList("Clues")->GetScrollBar()->GetThumbPosition() != 0)
                 return fail() << "the dragged thumb left the list scrolled";
             return ::testing::AssertionSuccess();
         }},
        // The lamp's second command: the lamp is out and the drop-down closed.
        {44600, lampAfterMenu(false)},
        // The list's lower arrow held down ran the list down past its first clues.
        {45800,
         [&](Playthrough&) {
             listRunDown = DeskWidgets()->FindList("Clues")->GetScrollBar()->GetThumbPosition();
             if (listRunDown == 0)
                 return fail() << "the held arrow left the list at its top";
             return ::testing::AssertionSuccess();
         }},
        // The title bar's close box put the list away.
        {46800,
         [&](Playthrough&) {
             if (DeskWidgets()->FindList("Clues")->IsVisible())
                 return fail() << "the clue list still shows";
             return ::testing::AssertionSuccess();
         }},
        // Pressed and dragged down the lamp's menu: the command let go on ran, the drop-down
        // closed behind it.
        {47500, lampAfterMenu(true)},
        {48300, [&](Playthrough&) { return PlateShows("desk_lamp", false); }},
        // The film plays again as F5 saves.
        {49100, filmPlays("the film is not playing as the game is saved")},
        // Ctrl+Left steps back over the word just written...
        {49850,
         [&](Playthrough&) {
             const MultiLineEditBox* note = DeskWidgets()->FindNote(0);
             if (note->GetText() != kKept + " Late" ||
                 note->GetCaretPos() != static_cast<int>(kKept.size()) + 1)
                 return fail() << "the note reads \"" << note->GetText() << "\", caret at "
                               << note->GetCaretPos();
             return ::testing::AssertionSuccess();
         }},
        // ...and Ctrl+X cuts the whole note away.
        {50200,
         [&](Playthrough&) {
             if (!DeskWidgets()->FindNote(0)->GetText().empty())
                 return fail() << "the cut note reads \"" << DeskWidgets()->FindNote(0)->GetText()
                               << "\"";
             return ::testing::AssertionSuccess();
         }},
        // The note pasted back and the lamp lit after the save...
        {51100,
         [&](Playthrough&) {
             if (DeskWidgets()->FindNote(0)->GetText() != kKept + " Late")
                 return fail() << "the note reads \"" << DeskWidgets()->FindNote(0)->GetText()
                               << "\"";
             return PlateShows("desk_lamp", true);
         }},
        // ...and the save loaded: the note as saved, the lamp out, the list still put away and
        // scrolled as it was, and the film at rest on its screen.
        {51800,
         [&](Playthrough&) {
             InsetWidgets* desk = DeskWidgets();
             if (desk == nullptr)
                 return fail() << "the loaded game has no desk";
             if (desk->FindNote(0)->GetText() != kKept)
                 return fail() << "the loaded note reads \"" << desk->FindNote(0)->GetText()
                               << "\"";
             if (const int at = desk->FindList("Clues")->GetScrollBar()->GetThumbPosition();
                 at != listRunDown)
                 return fail() << "the loaded list is scrolled to " << at << ", saved at "
                               << listRunDown;
             if (desk->FindList("Clues")->IsVisible())
                 return fail() << "the loaded clue list shows again";
             // A save keeps which film the screen holds, not its playing: it comes back at rest.
             MovieControl* film = desk->FindFilm(0);
             if (film->GetMovie() == nullptr || film->IsPlaying())
                 return fail() << "the loaded film's screen is empty or plays by itself";
             return PlateShows("desk_lamp", false);
         }},
        // A click on the loaded film plays it.
        {52300, filmPlays("the loaded film does not play when clicked")},
        // The keys walked the drop-down round to its first command, and Enter ran it.
        {53400,
         [&](Playthrough& play) {
             if (DeskWidgets()->FindNote(0)->GetText() != kKept)
                 return fail() << "the menu's keys wrote in the note: \""
                               << DeskWidgets()->FindNote(0)->GetText() << "\"";
             return lampAfterMenu(true)(play);
         }},
        // The drag across the note left the caret where it was let go: before the first letter.
        {54000,
         [&](Playthrough&) {
             const MultiLineEditBox* note = DeskWidgets()->FindNote(0);
             if (note->GetText() != kKept || note->GetCaretPos() != 0)
                 return fail() << "the note reads \"" << note->GetText() << "\", caret at "
                               << note->GetCaretPos();
             return ::testing::AssertionSuccess();
         }},
        // Home on the note's second line went back to its start, after End had gone to its
        // end; Delete took the capital there and a small one was written in its place.
        {54800,
         [&](Playthrough&) {
             const MultiLineEditBox* note = DeskWidgets()->FindNote(0);
             const std::string mended = "Wren's notes:\nmud on the step\nThe lamp";
             if (note->GetText() != mended || note->GetCaretPos() != 15)
                 return fail() << "the note reads \"" << note->GetText() << "\", caret at "
                               << note->GetCaretPos();
             return ::testing::AssertionSuccess();
         }},
        // The pointer on the lamp's menu opened its drop-down...
        {55100, lampDropDown(true)},
        // ...and Escape closed it and left the desk open.
        {55500, lampDropDown(false)},
        // Five pastes of the whole note, after the small letter the caret stood behind, filled
        // the paper: what would run past its foot was not taken, and what was written before
        // and after the caret stays.
        {56300,
         [&](Playthrough&) {
             MultiLineEditBox* note = DeskWidgets()->FindNote(0);
             const std::string mended = "Wren's notes:\nmud on the step\nThe lamp";
             const std::string& text = note->GetText();
             const std::string tail = mended.substr(15);
             note->Wrap(false);
             if (text.rfind(mended.substr(0, 15) + mended, 0) != 0 || text.size() < tail.size() ||
                 text.compare(text.size() - tail.size(), tail.size(), tail) != 0 ||
                 note->mNumLines != note->BoxLines())
                 return fail() << "the note reads \"" << text << "\" in " << note->mNumLines
                               << " lines, the paper holds " << note->BoxLines();
             return ::testing::AssertionSuccess();
         }},
        // A drag from the menu's title let go on it opens the drop-down and runs none of its
        // commands; a middle click there is Escape, which closes it; a right click on the title
        // opens it again, and the bar pops over the desk.
        {56700, lampDropDown(true)},
        {57100, lampDropDown(false)},
        {57600,
         [&](Playthrough& play) {
             const RCBar* bar = RCBarPopper::Exists() ? RCBarPopper::Get()->GetRCBar() : nullptr;
             if (bar == nullptr || !bar->IsVisible())
                 return fail() << "no bar popped by the right click";
             return lampDropDown(true)(play);
         }},
        // Out of the study: the desk has gone with it.
        {59800,
         [&](Playthrough&) {
             if (GetCurrentInset() != nullptr)
                 return fail() << "the desk stays open in the hall";
             return ::testing::AssertionSuccess();
         }},
    };
    const std::vector<PlayCheckpoint> played = {
        at(24000, false, false, kLayerScene, "hal"),
        at(32500, false, false),
        at(33300, false, false),
        at(34000, true, false),
        at(38200, true, false),
        at(39500, true, true),
        at(40500, true, true),
        at(41300, true, true),
        at(42100, true, true),
        at(43300, true, true),
        at(44600, true, false),
        at(45800, true, false),
        at(46800, true, false),
        at(47500, true, true),
        at(48300, true, false),
        at(49100, true, false),
        at(49850, true, false),
        at(50200, true, false),
        at(51100, true, true),
        at(51800, true, false),
        at(52300, true, false),
        at(53400, true, true),
        at(54000, true, true),
        at(54800, true, true),
        at(55100, true, true),
        at(55500, true, true),
        at(56300, true, true),
        at(56700, true, true),
        at(57100, true, true),
        at(57600, true, true),
        at(59800, true, true, kLayerScene, "hal"),
    };
    const AtCheckpoint reached = [&](Playthrough& play, const PlayCheckpoint& checkpoint) {
        const auto check = more.find(checkpoint.at);
        return check != more.end() ? check->second(play) : ::testing::AssertionSuccess();
    };
    EXPECT_EQ(RunInChild(game, "-window -nosound", "widgets.jrn", played, false, {}, reached), 0);
}

// A save taken at the desk with its clue list open, restored as the program starts: the desk
// comes back with every picture it and its widgets show (the desk with the note's paper and the
// film's screen, the list's box, its close box and its arrows), as a load in the run that saved
// brings it back; F6 there loads it again alike; the film then plays over its whole screen, and
// the lit lamp's glow lies on the desk.
TEST(JournalWidgets, TheDesksQuickSaveRestoredAtStartDrawsTheWholeDesk) {
    TempDir game;
    const std::vector<std::string> held = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};
    const auto at = [&](std::uint32_t ms, bool lamp, int layer = kLayerInset,
                        const char* place = "wid") {
        return PlayCheckpoint{
            ms, layer, place, "212p", held, {{"DeskMudNoted", true}, {"DeskLampLit", lamp}}, 0};
    };
    // The desk's F5, with the list open.
    ASSERT_EQ(RunInChild(game, "-window -nosound", "desk_saved.jrn", {at(37000, false)}, false), 0);
    const std::string save = game / "quicksave.tq5";
    ASSERT_TRUE(IsSaveFile(save)) << save;

    std::string deskRoundTheLamp;
    const std::map<std::uint32_t, Check> more = {
        // The restored desk.
        {2000,
         [&](Playthrough& play) {
             deskRoundTheLamp = LampCorners(play, game / "lamp.png");
             if (auto desk = DeskPictureShows(play, game / "desk.png"); !desk)
                 return desk;
             return ClueListShows(play, game / "list.png");
         }},
        // The same save loaded again by F6.
        {4000,
         [&](Playthrough& play) {
             if (auto desk = DeskPictureShows(play, game / "desk.png"); !desk)
                 return desk;
             return ClueListShows(play, game / "list.png");
         }},
        {6000, [&](Playthrough& play) { return FilmPlaysOverItsScreen(play, game / "film.png"); }},
        {8000,
         [&](Playthrough& play) {
             if (auto lit = PlateShows("desk_lamp", true); !lit)
                 return lit;
             if (deskRoundTheLamp.empty() ||
                 LampCorners(play, game / "lamp.png") != deskRoundTheLamp)
                 return ::testing::AssertionFailure()
                        << "the lit lamp covers the desk round its glow";
             return ::testing::AssertionSuccess();
         }},
    };
    const std::vector<PlayCheckpoint> played = {
        at(2000, false),
        at(4000, false),
        at(6000, false),
        at(8000, true),
        at(11000, true, kLayerScene, "hal"),
    };
    const AtCheckpoint reached = [&](Playthrough& play, const PlayCheckpoint& checkpoint) {
        const auto check = more.find(checkpoint.at);
        return check != more.end() ? check->second(play) : ::testing::AssertionSuccess();
    };
    EXPECT_EQ(RunInChild(game, "-window -nosound -restore " + save, "desk_restored.jrn", played,
                         false, {}, reached),
              0);
}

} // namespace
