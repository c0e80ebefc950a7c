// Saved sequencers and animated controls, mutated, through their loading callbacks in both
// forms (the first byte picks the form). Without an engine object sequences name no sprites,
// so a load builds their descriptions only; the loaded objects then update and hit-test.
#include "app/anim/animated_control.h"
#include "app/ui/anim_sequencer.h"
#include "fuzz/persist_read.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const bool text = (data[0] & 1) != 0;
    AnimSequencer sequencer;
    ReadSavedInstance(data + 1, size - 1, text, "AnimSequencer",
                      [&](GPersistState& s) { AnimSequencer::PersistMembers(&sequencer, s, 1); });
    for (int t = 0; t < 2000; t += 100)
        sequencer.OnUpdate(t);
    AnimatedControl control;
    ReadSavedInstance(data + 1, size - 1, text, "AnimSequencer",
                      [&](GPersistState& s) { AnimatedControl::PersistMembers(&control, s, 1); });
    control.Show(true);
    for (int t = 0; t < 2000; t += 100)
        control.OnUpdate(t);
    control.IsOpaqueAt(GPoint(1, 1));
    return 0;
}
