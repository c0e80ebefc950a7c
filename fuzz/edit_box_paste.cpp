// Clipboard bytes pasted into both edit boxes in one limit mode, then caret moves, keys,
// clicks and a draw. The first byte picks the box's width and height, the second the limit
// (modulo 4: none, seven characters, the box's width, the box itself, which only the
// multi-line box has); the rest is the clipboard's text (also inserted as it stands, NULs and
// all). Caret and scroll positions must stay within the text and the limits must hold (a box
// limited to its lines holds no more after the paste and the insertion). The
// same bytes are also read as a saved box of either kind in either form (the first byte's
// lowest bit), which is then driven and drawn the same way. One mode an input, not all four:
// each input then costs a quarter, and the fuzzer reaches every mode through the second byte.
#include "app/ui/edit_box.h"
#include "app/ui/edit_box_multi.h"
#include "engine/core/clipboard.h"
#include "engine/display/display_state.h"
#include "engine/display/font_mgr.h"
#include "engine/display/surface.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "fuzz/fuzzer_flags.h"
#include "fuzz/persist_read.h"
#include "platform/display/display_device.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tools/font_tools/font_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The printable characters, the blank among them: a font's glyph row may not start or end blank.
std::vector<int> GlyphOrder() {
    std::vector<int> order;
    for (int c = 33; c < 127; ++c) {
        order.push_back(c);
        if (c == 'a')
            order.push_back(' ');
    }
    return order;
}

// An engine with a default font of 4 x 7 glyphs for the printable ASCII characters.
struct World {
    World() {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        engine = new TestEngine;
        fonttools::FontLayout layout;
        layout.name = FontMgr::kDefaultFont;
        layout.cellHeight = 7;
        layout.ascent = 5;
        for (int c : GlyphOrder()) {
            fonttools::Glyph g;
            g.code = static_cast<unsigned char>(c);
            g.width = 3 + c % 3;
            // Ink with a clear column on the right, as real glyphs have.
            for (int y = 0; y < layout.cellHeight; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back(x + 1 < g.width ? 255 : 0);
            layout.glyphs.push_back(g);
        }
        fonttools::FontFiles out;
        std::string error;
        if (!fonttools::BuildFont(layout, out, error))
            std::abort();
        std::ofstream(dir.Path() + "/" + layout.name + ".fon", std::ios::binary) << out.description;
        std::ofstream(dir.Path() + "/" + layout.name + ".bmp", std::ios::binary) << out.bitmap;
        files.AddSearchPathEntry(PathFileMgr::kMainList, dir.Path().c_str(), 0,
                                 PathFileMgr::kUnindexed, false);
        files.RebuildSearchPaths();
        gFileMgr = &files;
        fonts = new FontMgr;
        canvas = engine->CreateSprite("canvas", 160, 120, kKindScreen);
    }
    TestEngine* engine = nullptr;
    TempDir dir;
    PathFileMgr files;
    FontMgr* fonts = nullptr;
    std::uint32_t canvas = 0;
};

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Keys, clicks, updates and a draw on a box as it stands; positions stay within its text.
void Drive(SingleLineEditBox& box, const World& world) {
    const int keys[] = {35, 36, 37, 39, 38, 40, 8, 46, 13, 35, 40, 38, 36, 36};
    for (int key : keys) {
        box.OnKeyDown(key, 0);
        box.OnKeyDown(37, kButtonCtrl);
        box.OnKeyDown(39, kButtonCtrl);
        Check(box.GetCaretPos() >= 0 &&
              box.GetCaretPos() <= static_cast<int>(box.GetText().size()));
        Check(box.mScrollPos >= 0 && box.mScrollPos <= static_cast<int>(box.GetText().size()));
    }
    const GRect& r = box.GetRect();
    for (int i = 0; i < 8; ++i)
        box.PlaceCaretAt(GPoint(r.left - 3 + i * (r.right - r.left + 6) / 7, r.top + i * 3));
    box.OnUpdate(0);
    box.OnUpdate(10000);
    box.Draw(world.canvas, nullptr);
}

// A saved box of each kind, mutated; the box lies where the first byte says.
void LoadSaved(bool text, const std::uint8_t* data, std::size_t size, const GRect& rect,
               const World& world) {
    // A read that fails part-way fails the whole load, which then drops the box: only a box
    // read to its end is used, as in the game.
    SingleLineEditBox single{BroadcastTarget::LoadPath{}};
    single.SetRect(rect);
    bool loaded = false;
    ReadSavedInstance(data, size, text, "SingleLineEditBox", [&](GPersistState& s) {
        SingleLineEditBox::PersistMembers(&single, s, 2);
        loaded = true;
    });
    if (loaded) {
        single.Show(true);
        Drive(single, world);
    }
    MultiLineEditBox multi{BroadcastTarget::LoadPath{}};
    multi.SetRect(rect);
    loaded = false;
    ReadSavedInstance(data, size, text, "MultiLineEditBox", [&](GPersistState& s) {
        SingleLineEditBox::PersistMembers(&multi, s, 2);
        MultiLineEditBox::PersistMembers(&multi, s, 4);
        loaded = true;
    });
    if (loaded) {
        multi.Show(true);
        Drive(multi, world);
    }
}

void Exercise(SingleLineEditBox& box, const std::string& bytes, const World& world) {
    {
        GClipboard clipboard;
        if (clipboard.Open())
            clipboard.SetText(bytes.c_str(), static_cast<int>(bytes.size()));
    }
    box.SetText("ab cd");
    box.SetCaretPos(2);
    box.OnKeyDown(86, kButtonCtrl);
    box.InsertText(1, bytes);
    // What comes in stays inside a box limited to its lines.
    if (auto* multi = dynamic_cast<MultiLineEditBox*>(&box);
        multi != nullptr && multi->mLimits == SingleLineEditBox::kFitBox) {
        multi->Wrap(false);
        Check(multi->mNumLines <= multi->BoxLines());
    }
    Drive(box, world);
    for (unsigned char c : bytes.substr(0, 64))
        box.OnChar(c, 0);
    Drive(box, world);
    if (box.mLimits == SingleLineEditBox::kMaxChars)
        Check(static_cast<int>(box.GetText().size()) <= box.mMaxChars);
    Check(box.GetText().find('\r') == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size < 2 || size > 4096)
        return 0;
    const int width = 8 + data[0] % 16 * 8;
    const int height = 7 + (data[0] >> 4) * 4;
    const int mode = data[1] % 4;
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const GRect rect(4, 4, 4 + width, 4 + height);
    MultiLineEditBox multi(rect);
    if (mode == 1)
        multi.SetMaxChars(7);
    else if (mode == 2)
        multi.LimitToWidth();
    else if (mode == 3)
        multi.LimitToBox();
    multi.Show(true);
    Exercise(multi, bytes, world);
    if (mode != 3) {
        SingleLineEditBox single(rect);
        if (mode == 1)
            single.SetMaxChars(7);
        else if (mode == 2)
            single.LimitToWidth();
        single.Show(true);
        Exercise(single, bytes, world);
        Check(single.GetText().find('\n') == std::string::npos);
    }
    try {
        LoadSaved((data[0] & 1) != 0, data + 2, size - 2, rect, world);
    } catch (int) {
        // The engine's fatal error (a saved font that no archive holds): the game is given
        // up, as for any data it cannot find.
    }
    return 0;
}
