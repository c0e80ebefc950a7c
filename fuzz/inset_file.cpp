// Inset descriptions from outside: the bytes read as an ".ins" file, then an inset built from
// what was accepted, its plates hit and stepped. Lines keep at most 511 characters and 20
// fields; nothing may crash, hang or grow without bound.
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/world/stage/inset.h"
#include "engine/core/line_reader.h"
#include "fuzz/kept_app.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (InstallGameVocabulary(), true);
    (void)installed;
    if (size > 64 * 1024)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    NounList nouns;
    InsetData inset;
    inset.mpNouns = &nouns;
    TextLineSource source(text);
    inset.ReadLines(source, "fuzz.ins");
    // Every accepted line is one plate, and nothing read is longer than a line.
    if (inset.mCyclers.size() + inset.mHotSpots.size() > lines ||
        inset.mName.size() >= InsetData::kLineBuffer)
        __builtin_trap();
    for (const SpritePlateSpec& desc : inset.mCyclers)
        if (desc.name.size() >= InsetData::kLineBuffer)
            __builtin_trap();

    // The plates are made in the interface of the application every input shares.
    InterfaceMgr& ui = *fuzz_support::KeptApp().mInterfaceMgr;
    Inset shown(&inset);
    shown.Load();
    if (shown.mPlates.size() != inset.mCyclers.size() + inset.mHotSpots.size())
        __builtin_trap();
    int time = 0;
    for (Plate* plate : shown.mPlates) {
        const GRect r = plate->GetRect();
        plate->IsOpaqueAt(GPoint(r.left, r.top));
        plate->IsOpaqueAt(GPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        plate->OnUpdate(time += 70);
    }
    if (!shown.mPlates.empty() && shown.FindPlate(shown.mPlates.back()->mName) == nullptr)
        __builtin_trap();
    shown.Unload();
    fuzz_support::CheckInterfaceAtRest(ui);
    return 0;
}
