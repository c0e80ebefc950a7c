/*
 * Runs the real program headless inside a test, feeds it recorded input and compares where the
 * story and the picture stand at given moments. The constructor lays out the game's directory and
 * the environment, Start brings up the engine, Replay or ReplayFrom places a journal's events on
 * the timeline, and PlayTo pumps frames until a given time. Replay, ReplayFrom, PlayTo and Elapsed
 * all measure from mStart, so that must be set, by Start or CountFromNow, before a journal is
 * placed. Checks then read the game through Now or the screen's surface, and the destructor stops
 * the engine before it puts the process-wide settings back.
 */
#include "tests/app/playthrough.h"

#include "app/actions/locations.h"
#include "app/actors/time_blocks.h"
#include "app/anim/game_model.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "app/world/story/score_mgr.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/sound_services.h"
#include "engine/core/win_main.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/surface.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_hooks.h"
#include "engine/render/scene_ops.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/triangle_raster.h"
#include "engine/render/texture_table.h"
#include "main/program_services.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/os/clock.h"
#include "platform/os/input_journal.h"
#include "platform/os/message_queue.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"
#include "tests/app/png_rows.h"
#include "tq5_paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {
// The pixels' luminance, row after row; empty when the picture does not decode.
std::vector<double> Luma(const std::string& png, int& width, int& height) {
    // Zeroed first, so an empty picture reports 0 by 0 and not the caller's old values.
    width = height = 0;
    if (png.empty())
        return {};
    const std::string rows = DecodeRows(png, width, height);
    std::vector<double> luma(rows.size() / 3);
    for (std::size_t i = 0; i < luma.size(); ++i) {
        // A plain char may be signed, and a byte of 200 would then count as -56.
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(rows[at]); };
        // The weights take the bytes as blue, green, red. They add up to 1, so luminance stays
        // within 0 to 255: a pure red pixel (0, 0, 255) gives about 76.2.
        luma[i] = 0.114 * byte(3 * i) + 0.587 * byte(3 * i + 1) + 0.299 * byte(3 * i + 2);
    }
    return luma;
}
} // namespace

// The windows lie side by side without overlap, and a remainder narrower than a window at the
// right or bottom edge is not compared: in a picture 20 pixels wide, columns 16 to 19 do not
// count.
double LumaSimilarity(const std::string& pngA, const std::string& pngB) {
    int wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<double> a = Luma(pngA, wa, ha);
    const std::vector<double> b = Luma(pngB, wb, hb);
    constexpr int kWindow = 8;
    // The minimum size guarantees at least one window, so the mean at the end never divides by
    // zero.
    if (a.empty() || wa != wb || ha != hb || wa < kWindow || ha < kWindow)
        return -1;
    // The two constants, about 6.5 and 58.5, keep the quotient defined where a window is black or
    // flat and its means or variances are zero.
    constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
    constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
    constexpr double kCount = kWindow * kWindow;
    double sum = 0;
    int windows = 0;
    for (int top = 0; top + kWindow <= ha; top += kWindow)
        for (int left = 0; left + kWindow <= wa; left += kWindow) {
            double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
            for (int y = top; y < top + kWindow; ++y)
                for (int x = left; x < left + kWindow; ++x) {
                    ma += a[static_cast<std::size_t>(y) * wa + x];
                    mb += b[static_cast<std::size_t>(y) * wa + x];
                }
            ma /= kCount;
            mb /= kCount;
            for (int y = top; y < top + kWindow; ++y)
                for (int x = left; x < left + kWindow; ++x) {
                    const double da = a[static_cast<std::size_t>(y) * wa + x] - ma;
                    const double db = b[static_cast<std::size_t>(y) * wa + x] - mb;
                    va += da * da;
                    vb += db * db;
                    cov += da * db;
                }
            // Divided by 63 rather than 64, as sample variances and covariance are; all three must
            // use the same divisor for equal windows to score 1.
            va /= kCount - 1;
            vb /= kCount - 1;
            cov /= kCount - 1;
            // Two flat windows of 100 and 110 have no variance, so the second factor is 1 and the
            // score is 22006.5 / 22106.5, about 0.995. Opposite patterns make the covariance
            // negative and can pull a window's score below zero.
            sum += ((2 * ma * mb + kC1) * (2 * cov + kC2)) /
                   ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
            ++windows;
        }
    return sum / windows;
}

Playthrough::Playthrough(const TempDir& game, const std::string& replayed) {
    plat::audio::GetHeadlessAudioConfig().Reset();
    plat::audio::SetOutputKind(plat::audio::OutputKind::Headless);
    // The old directory and variable are read before either is changed, since the destructor
    // restores them from these copies.
    mOldDirectory = plat::CurrentDirectory();
    mOldConfig = plat::GetEnv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", (mSettings / "config").c_str(), 1);
    const std::string archive = ReadFileBytes(TQ5_DEMO_ARCHIVE);
    EXPECT_FALSE(archive.empty()) << "the demo's archive is not built: " << TQ5_DEMO_ARCHIVE;
    game.Write("core.vrn", archive);
    // Saves go beside the archive, where the next run finds them; captions are on, as a player
    // without sound has them.
    game.Write("tq5.ini",
               "[App]\r\nSave Game Path = " + game.Path() + "\r\n[Engine]\r\nCaptions = 1\r\n");
    EXPECT_TRUE(plat::ChangeDirectory(game.Path()));
    if (!replayed.empty()) {
        // The backend a player's program makes, on the wall's clock until it takes the
        // journal's: the session's hand-moved clock steps aside for it.
        plat::SetClockSource(nullptr, nullptr);
        // The variable is set just while the backend is constructed, so that one made later in the
        // same process does not pick up this journal.
        setenv("TQ5_REPLAY_INPUT", replayed.c_str(), 1);
        plat::SetBackend(std::make_unique<plat::headless::HeadlessBackend>());
        unsetenv("TQ5_REPLAY_INPUT");
        // The clock source was cleared above, so a replaced clock found here comes from the new
        // backend. PlayTo chooses its loop by this flag.
        mOwnClock = plat::IsClockReplaced();
        EXPECT_TRUE(mOwnClock) << "the replay of " << replayed << " has no clock of its own";
    }
}

Playthrough::~Playthrough() {
    // The engine goes down first, while its directory, services and audio output are still those
    // it ran with.
    Stop();
    plat::ChangeDirectory(mOldDirectory);
    if (mOldConfig.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
    SetGameServices({});
    plat::SetDevice3DFactory(nullptr);
    plat::audio::SetOutputKind(plat::audio::OutputKind::Automatic);
    render::RenderHooks().device3D = false;
}

GameEngine* Playthrough::Start(const std::string& commandLine) {
    InstallProgramServices();
    InstallSoundService(); // as the program: no start-up sound
    // Taken before the installer runs, so any virtual time that start-up uses counts as part of
    // the run.
    mStart = plat::TimeGetTime();
    GetGameServices().installer(nullptr, nullptr, commandLine.c_str(), plat::SW_SHOWDEFAULT);
    const plat::HWND window =
        CreateMainWindow(nullptr, nullptr, commandLine.c_str(), plat::SW_SHOWDEFAULT);
    // Set even when no game engine came up, so that Stop still cleans up after a failed start.
    mStarted = true;
    mGame = dynamic_cast<GameEngine*>(GetEngine());
    // Frames run once the window's activation has come through the queue.
    for (int i = 0; mGame != nullptr && mGame->m_Inactive != 0 && i < 20 && !mQuit; ++i)
        mQuit = PumpStep(window, mExitCode);
    return mGame;
}

bool Playthrough::Replay(const std::string& journalPath, std::string& error) {
    // With 0 nothing is trimmed, so events stamped 0 ms are kept too.
    return ReplayFrom(journalPath, 0, error);
}

bool Playthrough::ReplayFrom(const std::string& journalPath, std::uint32_t from,
                             std::string& error) {
    std::vector<plat::InputEvent> events;
    if (!plat::ReadInputJournal(journalPath, events, error))
        return false;
    // The frame at `from` took the events up to it before the save. The pointer stood where
    // the last move before then left it: that move comes first.
    if (from > 0) {
        plat::InputEvent lastMove;
        bool moved = false;
        for (const plat::InputEvent& event : events)
            if (event.time <= from && event.message == plat::WM_MOUSEMOVE) {
                // Each later match overwrites the earlier one, so the move nearest the cut is the
                // one left.
                lastMove = event;
                moved = true;
            }
        // This has to follow the search above, because it removes the very moves that were
        // searched.
        std::erase_if(events, [from](const plat::InputEvent& event) { return event.time <= from; });
        if (moved) {
            lastMove.time = from;
            // Stamped with the cut's own time, the move belongs at the front: the events still in
            // the list are all later than that.
            events.insert(events.begin(), lastMove);
        }
    }
    // With from 5000 and mStart 200, an event at 5020 goes to 220, and the pointer's earlier move
    // goes to 200, the moment counting starts.
    for (plat::InputEvent& event : events)
        event.time = event.time - from + mStart;
    plat::headless::Current()->SetInputJournal(std::move(events));
    return true;
}

void Playthrough::CountFromNow() {
    // Call this before ReplayFrom, which adds mStart to the events as it places them; events
    // already placed do not move with it.
    mStart = plat::TimeGetTime();
}

std::uint32_t Playthrough::Elapsed() {
    // Unsigned subtraction gives the right span even when the millisecond counter wraps past zero
    // between the two readings.
    return plat::TimeGetTime() - mStart;
}

// One of the two loops runs, depending on who moves the clock. A time already reached plays no
// frame, so several checks can share one moment; otherwise play ends on the first step at or past
// it: from 0 in steps of 20, a target of 50 stops at 60.
bool Playthrough::PlayTo(std::uint32_t at, std::uint32_t stepMs) {
    // A frame shows in a pass or two of the loop; a clock that has not moved for this many
    // passes has stopped.
    constexpr int kStalledPasses = 1000;
    int still = 0;
    while (mOwnClock && !mQuit && mGame != nullptr && Elapsed() < at) {
        const std::uint32_t before = Elapsed();
        mQuit = PumpStep(mGame->m_Window, mExitCode);
        // Any movement of the clock resets the count, so a slow replay is not taken for a stopped
        // one.
        still = Elapsed() == before ? still + 1 : 0;
        if (still == kStalledPasses) {
            mStalled = true;
            return false;
        }
    }
    while (!mOwnClock && !mQuit && mGame != nullptr && Elapsed() < at) {
        // The clock moves before the pump, so the frame is worked out for the new time.
        mSession.clock().Advance(stepMs);
        // The sound thread takes its steps first, as it would in the time of a frame.
        if (auto* sounds = dynamic_cast<GDirectSoundMgr*>(mGame->m_SoundMgr.get()))
            sounds->GetUpdateThread().WaitForSteps(2);
        mQuit = PumpStep(mGame->m_Window, mExitCode);
    }
    return !mQuit;
}

PlayCheckpoint Playthrough::Now(const PlayCheckpoint& like) {
    // After a quit, or without a stage manager, just the time is filled in and the other fields
    // keep their defaults, flags included.
    PlayCheckpoint now;
    now.at = Elapsed();
    App* app = mQuit ? nullptr : GetApp();
    if (app == nullptr || app->mStageMgr == nullptr)
        return now;
    if (app->mLayerMgr != nullptr)
        now.layer = app->mLayerMgr->GetCurrentLayerType();
    const char* location = GetLocationCode(app->mStageMgr->GetLocation());
    const char* block = GetTimeBlockCode(app->mStageMgr->GetTimeBlock());
    now.location = location != nullptr ? location : "";
    now.timeBlock = block != nullptr ? block : "";
    // Before a game has begun there is no flag manager: nothing is held and nothing set.
    FlagMgr* flags = app->mFlagMgr;
    // Items are gathered in table order and Reaches compares the lists element by element, so a
    // checkpoint must name its items in that same order.
    for (int row = 0; flags != nullptr && row < FlagMgr::kItemCount; ++row)
        if (InvItemTable::IsValid(row) && flags->DoesEgoHaveInvItem(row))
            now.inventory.push_back(GetInvItemNounName(row));
    for (const auto& [name, set] : like.flags) {
        int flag = -1;
        const bool known = FlagTable::Lookup(name.c_str(), flag);
        // The names follow the checkpoint's order, so the two lists compare directly. A name the
        // table does not know reads as not set.
        now.flags.emplace_back(name, flags != nullptr && known && flags->IsGameFlagSet(flag));
    }
    if (app->mScoreMgr != nullptr)
        now.score = app->mScoreMgr->GetScore();
    return now;
}

::testing::AssertionResult Playthrough::Reaches(const PlayCheckpoint& checkpoint) {
    if (!PlayTo(checkpoint.at))
        return ::testing::AssertionFailure()
               << (mStalled ? "the replay's clock stopped at " : "the program quit at ")
               << Elapsed() << " ms, before " << checkpoint.at;
    PlayCheckpoint now = Now(checkpoint);
    // The frame may land a little past the wanted time. The time is not compared, and showing the
    // same one on both sides leaves just the story's differences in the message.
    now.at = checkpoint.at;
    if (now.layer == checkpoint.layer && now.location == checkpoint.location &&
        now.timeBlock == checkpoint.timeBlock && now.inventory == checkpoint.inventory &&
        now.flags == checkpoint.flags && now.score == checkpoint.score)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted " << checkpoint << "\n   found " << now << "\n"
                                         << Boxes();
}

bool Playthrough::SaveScreen(const std::string& path) {
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    // A sprite id of 0 means no screen, and the lookup is skipped.
    GSurface* surface =
        mGame != nullptr && screen != 0 ? FindSpriteGSurface(*mGame, screen) : nullptr;
    return surface != nullptr && surface->SaveImage(path.c_str(), kImagePng, 0);
}

// To make the pictures again after a deliberate change, run the Playthrough tests with
// TQ5_WRITE_JOURNAL_GOLDENS=1 and look at each tests/app/golden/journal_*.png before committing.
::testing::AssertionResult Playthrough::LooksLike(const std::string& golden) {
    const std::string goldenPath = std::string(TQ5_SOURCE_DIR) + "/tests/app/golden/" + golden;
    // Kept where a failed run leaves it for a look; a frame that passes goes.
    const std::string shot = (std::filesystem::temp_directory_path() / golden).string();
    if (!SaveScreen(shot))
        return ::testing::AssertionFailure() << "no frame to take for " << golden;
    // Removing the shot is a courtesy: an error there must not decide the test.
    std::error_code ignored;
    if (std::getenv("TQ5_WRITE_JOURNAL_GOLDENS") != nullptr) {
        // This overload throws when the copy fails, so a picture that was not written cannot end
        // in success.
        std::filesystem::copy_file(shot, goldenPath,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(shot, ignored);
        return ::testing::AssertionSuccess();
    }
    // The same moment drawn again differs at most in a few pixels of a moving figure.
    constexpr double kAlike = 0.95;
    // Pictures of different sizes score -1, far under the limit, and so fail like any other
    // mismatch.
    const double alike = LumaSimilarity(ReadFileBytes(shot), ReadFileBytes(goldenPath));
    if (alike >= kAlike) {
        std::filesystem::remove(shot, ignored);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the frame at " << Elapsed() << " ms is " << shot
                                         << ", alike to " << goldenPath << " by " << alike;
}

std::string Playthrough::Boxes() {
    std::string text;
    for (const auto& box : plat::headless::Current()->ShownBoxes())
        text += "box: " + box.text + "\n";
    return text;
}

void Playthrough::Stop() {
    if (!mStarted)
        return;
    // Cleared first, so a second call does nothing.
    mStarted = false;
    // The engine is shut down here just when the program has not quit by itself; the exit objects
    // run in either case, after it.
    if (!mQuit)
        ShutdownEngine();
    RunExitObjects();
}

// Reaches prints both sides through this. Flags show as 1 or 0, and a default checkpoint reads "0
// ms: layer -1 at / holding [] flags [] score 0".
std::ostream& operator<<(std::ostream& out, const PlayCheckpoint& checkpoint) {
    out << checkpoint.at << " ms: layer " << checkpoint.layer << " at " << checkpoint.location
        << "/" << checkpoint.timeBlock << " holding [";
    for (const std::string& item : checkpoint.inventory)
        out << item << " ";
    out << "] flags [";
    for (const auto& [name, set] : checkpoint.flags)
        out << name << "=" << set << " ";
    return out << "] score " << checkpoint.score;
}
