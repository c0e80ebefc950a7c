#include "tests/app/playthrough.h"

#include "app/actions/time_blocks.h"
#include "app/ui/layer_mgr.h"
#include "app/world/app.h"
#include "app/world/flag_mgr.h"
#include "app/world/flag_tables.h"
#include "app/world/game_engine.h"
#include "app/world/game_model.h"
#include "app/world/score_mgr.h"
#include "app/world/stage_mgr.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/sound_services.h"
#include "engine/core/win_main.h"
#include "engine/display/display_setup.h"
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
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/os/input_journal.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

Playthrough::Playthrough(const TempDir& game) {
    plat::audio::GetHeadlessAudioConfig().Reset();
    plat::audio::SetOutputKind(plat::audio::OutputKind::Headless);
    mOldDirectory = plat::CurrentDirectory();
    mOldConfig = plat::GetEnv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", (mSettings / "config").c_str(), 1);
    const std::string archive = ReadBytes(TQ5_DEMO_ARCHIVE);
    EXPECT_FALSE(archive.empty()) << "the demo's archive is not built: " << TQ5_DEMO_ARCHIVE;
    game.Write("core.vrn", archive);
    // Saves go beside the archive, where the next run finds them.
    game.Write("tq5.ini", "[App]\r\nSave Game Path = " + game.Path() + "\r\n");
    EXPECT_TRUE(plat::ChangeDirectory(game.Path()));
}

Playthrough::~Playthrough() {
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
    InstallSoundService("tone.wav");
    mStart = mSession.clock().Now();
    GetGameServices().installer(nullptr, nullptr, commandLine.c_str(), plat::SW_SHOWDEFAULT);
    const plat::HWND window =
        CreateMainWindow(nullptr, nullptr, commandLine.c_str(), plat::SW_SHOWDEFAULT);
    mStarted = true;
    mGame = dynamic_cast<GameEngine*>(GetEngine());
    // Frames run once the window's activation has come through the queue.
    for (int i = 0; mGame != nullptr && mGame->m_Inactive != 0 && i < 20 && !mQuit; ++i)
        mQuit = PumpStep(window, mExitCode);
    return mGame;
}

bool Playthrough::Replay(const std::string& journalPath, std::string& error) {
    std::vector<plat::InputEvent> events;
    if (!plat::ReadInputJournal(journalPath, events, error))
        return false;
    for (plat::InputEvent& event : events)
        event.time += mStart;
    mSession.backend().SetInputJournal(std::move(events));
    return true;
}

std::uint32_t Playthrough::Elapsed() {
    return mSession.clock().Now() - mStart;
}

bool Playthrough::PlayTo(std::uint32_t at) {
    while (!mQuit && mGame != nullptr && Elapsed() < at) {
        mSession.clock().Advance(kStepMs);
        // The sound thread takes its steps first, as it would in the time of a frame.
        if (auto* sounds = dynamic_cast<GDirectSoundMgr*>(mGame->m_SoundMgr.get()))
            sounds->GetUpdateThread().WaitForSteps(2);
        mQuit = PumpStep(mGame->m_Window, mExitCode);
    }
    return !mQuit;
}

PlayCheckpoint Playthrough::Now(const PlayCheckpoint& like) {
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
    for (int row = 0; flags != nullptr && row < FlagMgr::kItemCount; ++row)
        if (InvItemTable::IsValid(row) && flags->DoesEgoHaveInvItem(row))
            now.inventory.push_back(GetInvItemNounName(row));
    for (const auto& [name, set] : like.flags) {
        int flag = -1;
        const bool known = FlagTable::Lookup(name.c_str(), flag);
        now.flags.emplace_back(name, flags != nullptr && known && flags->IsGameFlagSet(flag));
    }
    if (app->mScoreMgr != nullptr)
        now.score = app->mScoreMgr->GetScore();
    return now;
}

::testing::AssertionResult Playthrough::Reaches(const PlayCheckpoint& checkpoint) {
    if (!PlayTo(checkpoint.at))
        return ::testing::AssertionFailure()
               << "the program quit at " << Elapsed() << " ms, before " << checkpoint.at;
    PlayCheckpoint now = Now(checkpoint);
    now.at = checkpoint.at;
    if (now.layer == checkpoint.layer && now.location == checkpoint.location &&
        now.timeBlock == checkpoint.timeBlock && now.inventory == checkpoint.inventory &&
        now.flags == checkpoint.flags && now.score == checkpoint.score)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted " << checkpoint << "\n   found " << now << "\n"
                                         << Boxes();
}

std::string Playthrough::Boxes() {
    std::string text;
    for (const auto& box : mSession.backend().ShownBoxes())
        text += "box: " + box.text + "\n";
    return text;
}

void Playthrough::Stop() {
    if (!mStarted)
        return;
    mStarted = false;
    if (!mQuit)
        ShutdownEngine();
    RunExitObjects();
}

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
