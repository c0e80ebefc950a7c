// Streams of keys, characters and modifiers into the console's command line, with a stand-in
// table of exported functions to complete: every byte pair is one event (the first byte picks
// key-down or character and the modifiers, the second is the key or the character). Caret and
// history index must stay in range and the history within its limit. The same bytes are also
// read as a saved command line in either form, which must come back empty and in range.
#include "app/screens/mini_console.h"
#include "engine/display/display_state.h"
#include "engine/display/font_mgr.h"
#include "engine/script/vexil_export_table.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "fuzz/persist_read.h"
#include "fuzz/run_directory.h"
#include "platform/display/display_device.h"
#include "tests/support/test_engine.h"
#include "tools/font_tools/font_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int NoCall(XVexilCall&) {
    return 1;
}
const XVexilExport kGetFlag("GetFlag", "int GetFlag(string name)", &NoCall, 0, 0, XVexilType_Int,
                            {XVexilType_String});
const XVexilExport kSetFov("SetFov", "void SetFov(float degrees, int ms)", &NoCall, 0, 0,
                           XVexilType_Void, {XVexilType_Float, XVexilType_Int});
const XVexilExport kMark("a&b", "void a&b()", &NoCall, 0, 0, XVexilType_Void, {});
const XVexilExport* const kExports[] = {&kGetFlag, &kSetFov, &kMark};

// An engine with the console's fonts and the default font: 4-pixel glyphs of printable ASCII.
struct World {
    World() {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        engine = new TestEngine;
        for (const char* name :
             {FontMgr::kDefaultFont, "f_mconsole_display", "f_mconsole_command"}) {
            fonttools::FontLayout layout;
            layout.name = name;
            layout.cellHeight = 7;
            layout.ascent = 5;
            for (int c = 33; c < 127; ++c) {
                for (int ch : {c, c == 'a' ? ' ' : 0}) {
                    if (ch == 0)
                        continue;
                    fonttools::Glyph g;
                    g.code = static_cast<unsigned char>(ch);
                    g.width = 4;
                    for (int i = 0; i < g.width * layout.cellHeight; ++i)
                        g.coverage.push_back(i % g.width < 3 ? 255 : 0);
                    layout.glyphs.push_back(g);
                }
            }
            fonttools::FontFiles out;
            std::string error;
            if (!fonttools::BuildFont(layout, out, error))
                std::abort();
            std::ofstream(dir + "/" + layout.name + ".fon", std::ios::binary) << out.description;
            std::ofstream(dir + "/" + layout.name + ".bmp", std::ios::binary) << out.bitmap;
        }
        files.AddSearchPathEntry(PathFileMgr::kMainList, dir.c_str(), 0, PathFileMgr::kUnindexed,
                                 false);
        files.RebuildSearchPaths();
        gFileMgr = &files;
        fonts = new FontMgr;
        MiniConsoleCommand::SetExportTableForTest(&exports);
    }
    TestEngine* engine = nullptr;
    // The world is never destroyed (the engine's teardown at exit is not what this target
    // tests), so its fonts go to the run's directory, which is removed at exit.
    const std::string dir = fuzz_support::Directory();
    PathFileMgr files;
    FontMgr* fonts = nullptr;
    XVexilExportTable exports{std::size(kExports), kExports};
};

// A save cut short leaves the history as far as it was read: its limit is kept by typing only.
void CheckInRange(const MiniConsoleCommand& command, bool typed) {
    const int length = static_cast<int>(command.GetText().size());
    if (command.GetCaretPos() < 0 || command.GetCaretPos() > length)
        std::abort();
    if (typed && command.mHistory.size() > command.mMaxHistory)
        std::abort();
    if (command.mHistoryIndex < -1 ||
        command.mHistoryIndex >= static_cast<int>(command.mHistory.size()))
        std::abort();
}

constexpr int kKeys[] = {8, 13, 27, 35, 36, 37, 38, 39, 40, 46, 65, 67, 86, 88, 32};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* world = new World;
    (void)world;
    if (size > 4096)
        return 0;
    MiniConsoleDisplay display(300);
    MiniConsoleCommand command(&display, 300);
    command.mMaxHistory = size > 0 ? data[0] % 8 : 3;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const int kind = data[i];
        const int flags = (kind & 0x38); // Shift 8, Ctrl 16, Alt 32
        const int value = data[i + 1];
        if ((kind & 1) == 0)
            command.OnKeyDown(kKeys[static_cast<std::size_t>(value) % std::size(kKeys)], flags);
        else
            command.OnChar(value, flags);
        CheckInRange(command, true);
    }
    for (bool text : {false, true}) {
        MiniConsoleCommand loaded{BroadcastTarget::LoadPath{}};
        ReadSavedInstance(data, size, text, "MiniConsoleCommand", [&](GPersistState& s) {
            MiniConsoleCommand::PersistMembers(&loaded, s, 1);
        });
        if (!loaded.GetText().empty() || loaded.mHistoryIndex != -1)
            std::abort();
        loaded.mDisplay = nullptr;
        loaded.OnKeyDown(38, 0);
        loaded.OnChar(' ', 0);
        CheckInRange(loaded, false);
    }
    return 0;
}
