// Saved sequencers and animated controls, mutated, through their loading callbacks in both
// forms (the first byte picks the form). Without an engine object sequences name no sprites,
// so a load builds their descriptions only; the loaded objects then update and hit-test.
#include "app/anim/anim_sequencer.h"
#include "app/anim/animated_control.h"
#include "engine/storage/binary_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/text_persist.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

template <class Body> void Read(const std::uint8_t* data, std::size_t size, bool text, Body body) {
    GMemoryInputStream in(data, static_cast<int32_t>(size));
    std::unique_ptr<GPersistState> r;
    if (text)
        r = std::make_unique<GTextPersistReader>(nullptr, in);
    else
        r = std::make_unique<GBinaryPersistReader>(nullptr, in);
    try {
        r->BeginClass("AnimSequencer");
        r->BeginInstance(0);
        body(*r);
        r->EndInstance();
        r->EndClass();
    } catch (GPersistState::X) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool text = (data[0] & 1) != 0;
    AnimSequencer sequencer;
    Read(data + 1, size - 1, text,
         [&](GPersistState& s) { AnimSequencer::PersistMembers(&sequencer, s, 1); });
    for (int t = 0; t < 2000; t += 100)
        sequencer.OnUpdate(t);
    AnimatedControl control;
    Read(data + 1, size - 1, text,
         [&](GPersistState& s) { AnimatedControl::PersistMembers(&control, s, 1); });
    control.Show(true);
    for (int t = 0; t < 2000; t += 100)
        control.OnUpdate(t);
    control.IsOpaqueAt(GPoint(1, 1));
    return 0;
}
