// The study's desk played from its journal: the clue list with its title bar scrolled and a clue
// chosen, a note written and mended in the desk's edit box, the lamp lit from the desk's menu,
// the desk's film played and stopped on its screen, and the door back to the hall.
#include "tests/app/playthrough.h"

#include "app/ui/edit_box_multi.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/list_box.h"
#include "app/ui/menu.h"
#include "app/ui/movie_control.h"
#include "app/ui/scroll_bar.h"
#include "app/world/inset.h"
#include "engine/display/movie.h"
#include "tests/app/png_rows.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Check = std::function<::testing::AssertionResult()>;

struct Moment {
    PlayCheckpoint story;
    Check more;
};

// The journal replayed in a child process, which starts the program as a fresh one does; the
// child's failures show in its output and make its exit code non-zero.
// `player` points at the child's program while its checks run.
int PlayInChild(const TempDir& game, const char* journal, const std::vector<Moment>& moments,
                Playthrough*& player) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        {
            Playthrough play(game);
            player = &play;
            std::string error;
            if (play.Start("-window -nosound") == nullptr) {
                std::printf("the program did not start: %s\n", play.Boxes().c_str());
                code = 1;
            } else if (!play.Replay(std::string(TQ5_SOURCE_DIR) + "/tests/app/journals/" + journal,
                                    error)) {
                std::printf("%s\n", error.c_str());
                code = 2;
            }
            for (const Moment& moment : moments) {
                if (code != 0)
                    break;
                auto passed = play.Reaches(moment.story);
                if (passed && moment.more)
                    passed = moment.more();
                if (!passed) {
                    std::printf("at %u ms: %s\n", moment.story.at, passed.message());
                    code = 3;
                }
            }
        }
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

// How many pixels of the film's screen show the film's pale blue cells: none while the screen
// is dark, many once a frame of the film is drawn there.
int FilmPixels(Playthrough& play, const MovieControl& film) {
    const std::string shot = (std::filesystem::temp_directory_path() / "widgets_film.png").string();
    if (!play.SaveScreen(shot))
        return -1;
    int width = 0, height = 0;
    const std::string rows = DecodeRows(ReadFileBytes(shot), width, height);
    std::filesystem::remove(shot);
    const GRect r = film.GetRect();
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

TEST(Playthrough, TheWidgetsJournalUsesTheDesksListNoteMenuAndFilm) {
    TempDir game;
    const std::vector<std::string> held = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};
    Playthrough* player = nullptr;
    const auto at = [&](std::uint32_t ms, bool mud, bool lamp, Check more = {}) {
        return Moment{{ms,
                       kLayerInset,
                       "wid",
                       "212p",
                       held,
                       {{"DeskMudNoted", mud}, {"DeskLampLit", lamp}},
                       0},
                      std::move(more)};
    };
    const auto fail = [] { return ::testing::AssertionFailure(); };
    std::uint32_t filmAtStop = 0;
    const std::vector<Moment> moments = {
        at(9000, false, false,
           [&] {
               InsetWidgets* desk = DeskWidgets();
               if (desk == nullptr || desk->FindList("Clues") == nullptr ||
                   desk->FindNote(0) == nullptr || desk->FindMenu("Lamp") == nullptr ||
                   desk->FindFilm(0) == nullptr)
                   return fail() << "the desk lacks a widget";
               if (FilmPixels(*player, *desk->FindFilm(0)) != 0)
                   return fail() << "the film's screen shows the film before it plays";
               return PlateShows("desk_mud", false);
           }),
        // A page down in the list, then the mud on the step chosen: its picture on the desk.
        at(9800, false, false,
           [&] {
               ListBox* clues = DeskWidgets()->FindList("Clues");
               if (clues->GetScrollBar()->GetThumbPosition() == 0)
                   return fail() << "the clue list did not scroll";
               return ::testing::AssertionSuccess();
           }),
        at(10500, true, false,
           [&] {
               ListBox* clues = DeskWidgets()->FindList("Clues");
               if (clues->GetSelectedIndex() != 6)
                   return fail() << "the list's selection is " << clues->GetSelectedIndex();
               return PlateShows("desk_mud", true);
           }),
        // The note as written, mended and kept: three lines, the caret at its end.
        at(14800, true, false,
           [&] {
               const MultiLineEditBox* note = DeskWidgets()->FindNote(0);
               const std::string kept = "Wren's notes:\nMud on the step\nThe lamp";
               if (note->GetText() != kept || note->GetCaretPos() != static_cast<int>(kept.size()))
                   return fail() << "the note reads \"" << note->GetText() << "\", caret at "
                                 << note->GetCaretPos();
               return ::testing::AssertionSuccess();
           }),
        // The lamp's menu lit the lamp, and its drop-down closed behind the command.
        at(16000, true, true,
           [&] {
               Menu* lamp = DeskWidgets()->FindMenu("Lamp");
               if (lamp->GetSubMenu(0)->IsVisible())
                   return fail() << "the lamp's drop-down stays open";
               return PlateShows("desk_lamp", true);
           }),
        // The film plays on the desk's screen...
        at(17000, true, true,
           [&] {
               MovieControl* film = DeskWidgets()->FindFilm(0);
               if (!film->IsPlaying() || FilmPixels(*player, *film) <= 0)
                   return fail() << "the film is not playing on its screen";
               return ::testing::AssertionSuccess();
           }),
        // ...and, stopped, keeps its last frame there.
        at(17800, true, true,
           [&] {
               MovieControl* film = DeskWidgets()->FindFilm(0);
               filmAtStop = static_cast<std::uint32_t>(FilmPixels(*player, *film));
               if (film->IsPlaying() || film->GetMovie() == nullptr || filmAtStop == 0)
                   return fail() << "the stopped film left no frame";
               return ::testing::AssertionSuccess();
           }),
        at(18600, true, true,
           [&] {
               MovieControl* film = DeskWidgets()->FindFilm(0);
               const int now = FilmPixels(*player, *film);
               if (film->IsPlaying() || now != static_cast<int>(filmAtStop))
                   return fail() << "the stopped film moved on: " << now << " pale pixels, "
                                 << filmAtStop << " when it stopped";
               return ::testing::AssertionSuccess();
           }),
    };
    EXPECT_EQ(PlayInChild(game, "widgets.jrn", moments, player), 0);
}

} // namespace
