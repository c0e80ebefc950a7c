// Whole saves of the running demo game, damaged the way a disk or a player damages them, loaded
// into that game: the application and its managers, the game engine, the state stack, the stage
// with its scene and actors, and the camera with a glide and its popper on the controller stack.
// The first byte picks the way, modulo 4: a recipe of a cut and byte flips applied to the text
// (0) or the binary (1) save taken at start; the rest of the input as the save file itself (2);
// the text save with a state stack made of the rest of the input, one state per byte (3): a stack
// that is empty, too deep, not based on the idle state or holding an unknown state is refused
// (the game loads with the idle state alone), any other comes back as saved. A refused load must
// leave the game where it was; a good load must run on and still take the undamaged save
// afterwards; a load may only give the game up (the integer it throws), and then the game is
// started again. Run with TQ5_FUZZ_WRITE_SEEDS=<dir> it writes the binary save there as a file
// seed, and the seeds of an empty and of a far too deep state stack. The seeds of saves taken with
// a script timer running, the waiter holding a change of place or a state machine under way, and
// of saves naming a missing scene or unknown place codes, come from the demo game's saves test
// (tests/app/stage_saves_test.cpp, run with TQ5_WRITE_GAME_SAVE_SEEDS=<dir>). That test's game
// runs with sound and this one without, so those saves hold a sound manager this game cannot
// place: here they reach the whole-save check and its refusal, not the objects.
#include "app/actions/action_mgr.h"
#include "app/anim/game_model.h"
#include "app/screens/screen_services.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/camera_controller.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"
#include "app/world/script/generics.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/win_main.h"
#include "engine/display/display_setup.h"
#include "engine/render/animation.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/triangle_raster.h"
#include "engine/render/texture_table.h"
#include "fuzz/allocator_options.h"
#include "fuzz/fuzzer_flags.h"
#include "fuzz/run_directory.h"
#include "main/program_services.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tools/mul_tools/mul_writer.h"
#include "tq5_paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" const char* __asan_default_options() {
    // A game given up by a load keeps what it held, as the program would at its exit. Fresh
    // blocks are not filled with a marker byte: a load makes tens of thousands of them, and
    // the fill was a tenth of an input's time; the address checks stay as they are.
    return TQ5_FUZZ_ALLOCATOR_OPTIONS ":detect_leaks=0:max_malloc_fill_size=0";
}

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The game runs in its own directory (its archive, settings and saves); libFuzzer's corpus paths
// are relative to the directory it was started in, so that one is current between inputs.
class InGameDirectory {
public:
    InGameDirectory() : mOld(plat::CurrentDirectory()) {
        if (!plat::ChangeDirectory(fuzz_support::Directory()))
            std::abort();
    }
    ~InGameDirectory() { plat::ChangeDirectory(mOld); }
    InGameDirectory(const InGameDirectory&) = delete;
    InGameDirectory& operator=(const InGameDirectory&) = delete;

private:
    std::string mOld;
};

struct Game {
    std::optional<HeadlessSession> session;
    plat::HWND window = nullptr;
    GameEngine* engine = nullptr;
    std::string slot;
    std::string saves[2]; // text, binary
    int location = 0, timeBlock = 0;

    void Frame(int ms) {
        session->clock().Advance(static_cast<std::uint32_t>(ms));
        int code = 0;
        PumpStep(window, code);
    }

    // Until the action manager is idle and no script waits, within a bound.
    void Settle() {
        App* app = GetApp();
        for (int i = 0; i < 300 && app != nullptr && app->mActionMgr != nullptr &&
                        app->mActionMgr->GetState() != ActionMgr::kIdle;
             ++i)
            Frame(20);
    }

    // A new game opens on its time block's card, which goes by itself after some seconds, and
    // only then is the first place built: saves taken before it hold no stage, scene or actors.
    void ReachFirstPlace() {
        for (int i = 0; i < 400 && !HasStage(); ++i)
            Frame(20);
        if (!HasStage())
            std::abort();
        Settle();
    }

    // As the program starts: the new game in its first place, settled, with a glide under way.
    void Start() {
        session.emplace();
        // A wait of the game's (the finished progress screen lingers after every load) moves
        // the fixed clock on at once: slept for real, it was most of an input's wall time.
        session->clock().AnswerSleeps();
        InstallGameServices();
        // A sixteenth of the usual screen: the frames an input runs are drawn in full; at the
        // usual size their drawing was most of an input's time, and at a quarter of it still a
        // fifth.
        const char* commandLine = "-window -nosound -width 160 -height 120";
        GetGameServices().installer(nullptr, nullptr, commandLine, plat::SW_SHOWDEFAULT);
        window = CreateMainWindow(nullptr, nullptr, commandLine, plat::SW_SHOWDEFAULT);
        engine = dynamic_cast<GameEngine*>(GetEngine());
        if (engine == nullptr)
            std::abort();
        for (int i = 0; engine->m_Inactive != 0 && i < 20; ++i)
            Frame(0);
        App* app = GetApp();
        if (app == nullptr || app->mStageMgr == nullptr)
            std::abort();
        app->mStageMgr->StartNewGame(GNotification());
        ReachFirstPlace();
        if (Camera* camera = app->mCamera) {
            const CameraAngle target(CameraAngleSpec(0.5f, 0.1f, GVector3(10, 20, 30), 1.0f, 0, 1));
            auto* glide = new GlideController(*camera, target, GNotification(), 200.0f);
            camera->Push(glide, true);
            camera->AddPopper(std::make_unique<CameraControllerPopper>(*camera, glide));
        }
        location = app->mStageMgr->GetLocation();
        timeBlock = app->mStageMgr->GetTimeBlock();
    }

    // The text and the binary save of the game as it stands. A start numbers the game's core
    // objects on from the last start, and a save names them by those numbers: the saves of a
    // game before a restart are refused by the game after it, every one.
    void TakeSaves() {
        for (int binary = 0; binary < 2; ++binary) {
            if (!engine->SaveGame(slot, "fuzz", binary == 1, 0))
                std::abort();
            saves[binary] = ReadFile(slot);
        }
    }

    void Stop() {
        ShutdownEngine();
        RunExitObjects();
        session.reset();
        engine = nullptr;
    }

    bool Where(int& where, int& when) const {
        App* app = GetApp();
        if (app == nullptr || app->mStageMgr == nullptr)
            return false;
        where = app->mStageMgr->GetLocation();
        when = app->mStageMgr->GetTimeBlock();
        return true;
    }
};

// A 24-bit picture of `width` x `height` in one colour, as the game's pictures are stored.
std::string SmallPicture(int width, int height) {
    const tools::MulPicture picture{
        width, height, std::vector<std::uint8_t>(std::size_t(width * height * 3), 0x40)};
    return tools::EncodeMulImage(picture, tools::kMulBmp24);
}

// Small pictures for the save and load progress screens in a folder the game searches before
// its archive (its custom paths, a modder's way to replace a picture). Every load shows the
// load screen: at the demo's size its grab (three screen-sized copies and the picture's
// decoding) was more than half of a load, and this target tests the save's reader, not that
// drawing.
void WriteSmallProgressPictures(const std::string& folder) {
    std::filesystem::create_directories(folder);
    for (const char* name : {"progress_load_screen", "progress_save_screen"})
        WriteFile(folder + "/" + name + ".bmp", SmallPicture(16, 8));
    WriteFile(folder + "/progress_slider.bmp", SmallPicture(8, 4));
}

// A state stack deeper than this is refused as surely as one a single state too deep; the rest
// of a longer input only made the load read tens of thousands of states more, a tenth of the
// target's time.
constexpr std::size_t kMaxStates = 2 * GameState::kMaxDepth;

// The text save with its state stack's entries replaced by `states`, into `out`.
void WithStateStack(const std::string& text, const std::string& states, std::string& out) {
    const std::string header = "[Member:GameState:0:mStateStack]\r\n";
    const std::size_t at = text.find(header);
    const std::size_t begin = at + header.size();
    const std::size_t end =
        at == std::string::npos ? std::string::npos : text.find("\r\n\r\n", begin);
    if (end == std::string::npos) {
        out = text;
        return;
    }
    // Appended in place: a stack of many entries made of a temporary string each was slow.
    out.clear();
    out.append(text, 0, begin);
    out += "-count = ";
    out += std::to_string(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        out += "\r\n";
        out += std::to_string(i);
        out += " = ";
        out += static_cast<char>('0' + static_cast<unsigned char>(states[i]) % 8);
    }
    out.append(text, end);
}

Game& TheGame() {
    static Game* game = [] {
        auto* g = new Game;
        const std::string& dir = fuzz_support::Directory();
        // Copied by the system, not read into memory and written out: read byte by byte
        // through a stream, the archive's copy was half of the start-up that every short
        // fuzzing run pays.
        std::error_code copied;
        std::filesystem::copy_file(TQ5_DEMO_ARCHIVE, dir + "/core.vrn",
                                   std::filesystem::copy_options::overwrite_existing, copied);
        if (copied)
            std::abort();
        WriteSmallProgressPictures(dir + "/small");
        WriteFile(dir + "/tq5.ini", "[App]\r\nSave Game Path = " + dir +
                                        "\r\n[Resources]\r\nCustom Paths = " + dir + "/small\r\n");
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        InGameDirectory inGame;
        InstallProgramServices();
        g->slot = dir + "/slot.tq5";
        g->Start();
        g->TakeSaves();
        return g;
    }();
    return *game;
}

void WriteSeeds(const std::string& directory) {
    Game& game = TheGame();
    WriteFile(directory + "/game.bin", std::string(1, '\2') + game.saves[1]);
    WriteFile(directory + "/action_state_stack", std::string("\3\0\1", 3));
    WriteFile(directory + "/empty_state_stack", "\3");
    WriteFile(directory + "/deep_state_stack", "\3" + std::string(kMaxStates, '\0'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::SkipLeakReruns(argc, argv);
    fuzz_support::PickInputsEvenly(argc, argv);
    TheGame();
    // The game ends before the platform it runs on: the exit's own clean-up comes later.
    std::atexit([] {
        InGameDirectory inGame;
        TheGame().Stop();
    });
    if (const char* directory = std::getenv("TQ5_FUZZ_WRITE_SEEDS"))
        WriteSeeds(directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Game& game = TheGame();
    if (size == 0 || size > 400000)
        return 0;
    InGameDirectory inGame;
    const int mode = data[0] % 4;
    if (mode < 2 && size < 2)
        return 0;
    // Kept across inputs: a save is some hundred kilobytes, and a fresh block of that size is
    // fresh pages, faulted in and handed back at every input.
    static std::string bytes;
    bool mustRefuse = false;
    std::deque<int> stack;
    if (mode == 2) {
        bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else if (mode == 3) {
        const std::string states(reinterpret_cast<const char*>(data) + 1,
                                 std::min(size - 1, kMaxStates));
        WithStateStack(game.saves[0], states, bytes);
        mustRefuse = states.empty() || states.size() > GameState::kMaxDepth;
        for (std::size_t i = 0; i < states.size(); ++i) {
            const int state = static_cast<unsigned char>(states[i]) % 8;
            stack.push_back(state);
            mustRefuse = mustRefuse || (i == 0 && state != kIdleState) || state < kIdleState ||
                         state > kZelterHandsOffState;
        }
    } else {
        // A cut of up to 255 bytes, then flips of (offset as a fraction of the file, mask).
        bytes = game.saves[mode];
        const std::size_t cut = std::min<std::size_t>(data[1], bytes.size());
        bytes.resize(bytes.size() - cut);
        for (std::size_t i = 2; i + 2 < size && !bytes.empty(); i += 3) {
            const std::size_t at = ((std::size_t(data[i]) << 8 | data[i + 1]) * bytes.size()) >> 16;
            bytes[at] = static_cast<char>(bytes[at] ^ (data[i + 2] | 1));
        }
    }
    WriteFile(game.slot, bytes);
    int whereBefore = 0, whenBefore = 0;
    game.Where(whereBefore, whenBefore);
    bool loaded = false;
    try {
        loaded = game.engine->LoadGame(game.slot);
    } catch (int) {
        // The checks passed and a value then broke the load: the game is given up, as the save
        // procedure says. It starts again for the next input, with saves of its own: those of
        // the game before were refused from then on, and the run went on blind.
        game.Stop();
        game.Start();
        game.TakeSaves();
        return 0;
    }
    if (loaded && mode == 3) {
        const std::deque<int> expected = mustRefuse ? std::deque<int>{kIdleState} : stack;
        if (GetApp() == nullptr || GetApp()->mGameState->mStateStack != expected)
            std::abort(); // a state stack the game cannot have was taken, or a good one lost
    }
    if (!loaded) {
        int where = 0, when = 0;
        if (!game.Where(where, when) || where != whereBefore || when != whenBefore)
            std::abort(); // a refused load moved the running game
        game.Frame(20);
        return 0;
    }
    // Whatever was loaded runs, then the undamaged save must still bring the game back.
    for (int i = 0; i < 5; ++i)
        game.Frame(20);
    WriteFile(game.slot, game.saves[1]);
    bool restored = false;
    try {
        restored = game.engine->LoadGame(game.slot);
    } catch (int) {
    }
    if (!restored)
        std::abort(); // a loaded game left the engine unable to take a good save
    int where = 0, when = 0;
    if (!game.Where(where, when) || where != game.location || when != game.timeBlock)
        std::abort();
    game.Frame(20);
    return 0;
}
