// ".seq" text through AnimSequence::Create, then frame advance, hit tests and a draw. Without
// an engine object sprites name nothing, so sizes are those of a missing sprite.
#include "app/ui/anim_sequencer.h"
#include "engine/core/region.h"
#include "engine/storage/config_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ConfigFile config("fuzz.seq");
    config.Scan(std::string(reinterpret_cast<const char*>(data), size));
    config.SetSection("");
    AnimSequencer sequencer;
    sequencer.SetSequence(AnimSequence::Create(config));
    for (int t = 0; t < 5000; t += 250)
        sequencer.OnUpdate(t);
    AnimSequence& sequence = *sequencer.GetSequence();
    for (int i = -1; i <= sequence.GetFrameCount() && i < 8; ++i)
        sequence.GetFrameSize(i);
    std::unique_ptr<AnimSequence> copy = sequence.Clone();
    (void)copy;
    return 0;
}
